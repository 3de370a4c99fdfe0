#include "fenster/lader_windows.hpp"

#include <shlobj.h>

#include <span>

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/griff_windows.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::fenster {

namespace {

std::string sha256(std::string_view bytes) {
  kern::Sha256 h;
  h.fuettere(std::span<const char>(bytes.data(), bytes.size()));
  return h.hex();
}

kern::Fehler systemFehler(std::string_view operation, const std::string& pfad) {
  return kern::ausSystemaufruf(operation, pfad);
}

// Writes `bytes` to a new file beside `pfad` and renames it over `pfad`, so a
// reader sees either the old file or the whole new one.
kern::Status schreibeFrisch(const std::string& pfad, std::string_view bytes) {
  const std::string ordner = kern::ordnerVon(pfad);
  if (const int r = SHCreateDirectoryExW(nullptr, kern::breit(ordner).c_str(), nullptr);
      r != ERROR_SUCCESS && r != ERROR_ALREADY_EXISTS && r != ERROR_FILE_EXISTS) {
    return kern::systemFehler("mkdir", ordner, r);
  }
  const std::string temp =
      kern::verbinde(ordner, kern::format(".kelvora-%d-%d.tmp", static_cast<long long>(GetCurrentProcessId()),
                                          static_cast<long long>(GetTickCount64())));
  const std::wstring tempBreit = kern::breit(temp);
  HANDLE h =
      CreateFileW(tempBreit.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return systemFehler("open", temp);
  bool umbenannt = false;
  kern::Aufschub weg([&] {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!umbenannt) DeleteFileW(tempBreit.c_str());
  });
  DWORD geschrieben = 0;
  if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &geschrieben, nullptr) ||
      geschrieben != bytes.size() || !FlushFileBuffers(h)) {
    return systemFehler("write", temp);
  }
  CloseHandle(std::exchange(h, INVALID_HANDLE_VALUE));
  if (!MoveFileExW(tempBreit.c_str(), kern::breit(pfad).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return systemFehler("rename", pfad);
  }
  umbenannt = true;
  return kern::ok();
}

// The whole content of the open file `h`.
kern::Resultat<std::string> leseGanz(HANDLE h, const std::string& pfad) {
  LARGE_INTEGER groesse{};
  if (!GetFileSizeEx(h, &groesse)) return systemFehler("stat", pfad);
  // A loader is a few hundred KiB; anything far larger is not ours.
  if (groesse.QuadPart > 64LL * 1024 * 1024) return kern::fehler("%s ist zu groß", pfad);
  std::string inhalt(static_cast<std::size_t>(groesse.QuadPart), '\0');
  std::size_t gelesen = 0;
  while (gelesen < inhalt.size()) {
    DWORD n = 0;
    if (!ReadFile(h, inhalt.data() + gelesen, static_cast<DWORD>(inhalt.size() - gelesen), &n, nullptr))
      return systemFehler("read", pfad);
    if (n == 0) break;
    gelesen += n;
  }
  inhalt.resize(gelesen);
  return inhalt;
}

// `pfad` opened for reading, denying writers and deletion while the handle
// is held, refusing a link or junction in its place, and holding exactly `bytes`.
kern::Resultat<kern::Griff> oeffneGeprueft(const std::string& pfad, std::string_view bytes) {
  kern::Griff h(CreateFileW(kern::breit(pfad).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.Offen()) return systemFehler("open", pfad);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.Handle, &info)) return systemFehler("stat", pfad);
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return kern::fehler("%s ist keine gewöhnliche Datei", pfad);
  auto inhalt = leseGanz(h.Handle, pfad);
  if (!inhalt) return inhalt.error();
  if (*inhalt != bytes) return kern::fehler("%s weicht vom eingebauten Lader ab", pfad);
  return h;
}

}  // namespace

std::string laderPfad(std::string_view lokal, std::string_view bytes) {
  return kern::verbinde(
      kern::verbinde(kern::verbinde(kern::verbinde(lokal, "Kelvora-Patcher"), "WebView2Loader"),
                     sha256(bytes)),
      "WebView2Loader.dll");
}

kern::Resultat<HMODULE> ladeGeprueft(const std::string& pfad, std::string_view bytes) {
  auto geprueft = oeffneGeprueft(pfad, bytes);
  if (!geprueft) {
    // Missing, or changed (a scanner, a broken write): a fresh copy, checked
    // again. A copy another patcher has loaded cannot be replaced; it is
    // whole, and the second check finds that.
    const kern::Status geschrieben = schreibeFrisch(pfad, bytes);
    geprueft = oeffneGeprueft(pfad, bytes);
    if (!geprueft) return geschrieben ? geprueft.error() : geschrieben.error();
  }
  // Loaded by the path the held handle really has: no link or junction can
  // be swapped in between the check and the load.
  HANDLE h = geprueft->Handle;
  std::wstring endgueltig(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, endgueltig.data(), static_cast<DWORD>(endgueltig.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= endgueltig.size()) {
    endgueltig.resize(n);
    n = GetFinalPathNameByHandleW(h, endgueltig.data(), static_cast<DWORD>(endgueltig.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (n == 0 || n >= endgueltig.size()) return systemFehler("GetFinalPathNameByHandle", pfad);
  endgueltig.resize(n);
  HMODULE modul = LoadLibraryExW(endgueltig.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (modul == nullptr) return systemFehler("LoadLibrary", pfad);
  return modul;
}

kern::Resultat<WebView2Lader> ladeWebView2Lader() {
  static HMODULE modul = nullptr;
  if (modul == nullptr) {
    PWSTR lokal = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &lokal);
    std::string ordner = SUCCEEDED(hr) && lokal != nullptr ? kern::schmal(lokal) : std::string();
    CoTaskMemFree(lokal);
    if (ordner.empty())
      return kern::fehler("der lokale Anwendungsdatenordner ist unbekannt (0x%08X)",
                          static_cast<std::uint32_t>(hr));
    auto geladen = ladeGeprueft(laderPfad(ordner, eingebetteterLader()), eingebetteterLader());
    if (!geladen) return geladen.error();
    modul = *geladen;
  }
  WebView2Lader l;
  l.ErzeugeUmgebung = reinterpret_cast<decltype(l.ErzeugeUmgebung)>(
      reinterpret_cast<void*>(GetProcAddress(modul, "CreateCoreWebView2EnvironmentWithOptions")));
  l.LaufzeitVersion = reinterpret_cast<decltype(l.LaufzeitVersion)>(
      reinterpret_cast<void*>(GetProcAddress(modul, "GetAvailableCoreWebView2BrowserVersionString")));
  if (l.ErzeugeUmgebung == nullptr || l.LaufzeitVersion == nullptr)
    return kern::Fehler::neu("WebView2Loader.dll bietet die erwarteten Funktionen nicht an");
  return l;
}

}  // namespace kelvora::fenster
