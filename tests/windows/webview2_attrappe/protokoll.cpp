/*
 * The control channel's shared helpers. The control folder is read from the environment once. Each
 * protocol line is appended by reopening protokoll.jsonl under a mutex. The file also provides
 * UTF-8 conversions between wide and narrow text, and CoTaskMemAlloc copies for texts handed to
 * the host.
 */
#include "protokoll.hpp"

#include <objbase.h>

#include <cstring>
#include <mutex>

namespace kelvora::attrappe {

const std::wstring& steuerordner() {
  // Read on the first call only. Later changes to the variable are not seen.
  static const std::wstring ordner = [] {
    // A size query with no buffer returns the length including the terminator.
    const DWORD n = GetEnvironmentVariableW(L"KELVORA_ATTRAPPE", nullptr, 0);
    if (n == 0) return std::wstring();
    std::wstring wert(n, L'\0');
    // The second call returns the length without the terminator, so resize drops the trailing
    // L'\0'.
    wert.resize(GetEnvironmentVariableW(L"KELVORA_ATTRAPPE", wert.data(), n));
    return wert;
  }();
  return ordner;
}

void protokolliere(std::string_view aufruf, nlohmann::json felder) {
  if (steuerordner().empty()) return;
  static std::mutex mu;
  // This overwrites any "aufruf" key that felder already holds.
  felder["aufruf"] = aufruf;
  const std::string zeile = felder.dump() + "\n";
  // The JSON is built outside the lock. The lock only keeps lines from this process's threads from
  // interleaving. The file is opened per line with shared access, so a test can read it while it
  // grows.
  std::lock_guard sperre(mu);
  HANDLE datei =
      CreateFileW((steuerordner() + L"\\protokoll.jsonl").c_str(), FILE_APPEND_DATA,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (datei == INVALID_HANDLE_VALUE) return;
  DWORD geschrieben = 0;
  WriteFile(datei, zeile.data(), static_cast<DWORD>(zeile.size()), &geschrieben, nullptr);
  CloseHandle(datei);
}

std::string schmal(std::wstring_view text) {
  // Returns early on empty input, because the conversion call fails for a length of zero.
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string aus(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), aus.data(), n, nullptr,
                      nullptr);
  return aus;
}

std::string schmal(LPCWSTR text) { return text ? schmal(std::wstring_view(text)) : std::string(); }

std::wstring breit(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring aus(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), aus.data(), n);
  return aus;
}

LPWSTR fuerAufrufer(std::wstring_view text) {
  // One extra wchar_t holds the terminator. The caller frees the copy with CoTaskMemFree, and the
  // result is nullptr if allocation fails.
  auto* kopie = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (kopie == nullptr) return nullptr;
  std::memcpy(kopie, text.data(), text.size() * sizeof(wchar_t));
  kopie[text.size()] = L'\0';
  return kopie;
}

}  // namespace kelvora::attrappe
