// Small Windows programs that the tests start in place of others. Which one
// this is comes from KELVORA_ATTRAPPE at build time:
//   spiel               a game: writes how it was started to the file named in
//                       KELVORA_SPIEL_PROTOKOLL and runs until the file named
//                       in KELVORA_SPIEL_ENDE appears (two minutes at most),
//                       then removes its record
//   patcher_fehlercode  a new version that answers "--version" rightly but ends with 1
//   patcher_endlos      a new version that never ends
//   patcher_haelt       a new version that, asked for "--version" while
//                       KELVORA_ATTRAPPE_MARKE names a file, creates that file
//                       and never answers; otherwise it answers rightly
//   patcher_merkt       a new version that answers "--version" rightly and,
//                       started otherwise, writes its working folder and its
//                       arguments, one a line, to "argumente.txt" beside itself
// They stand alone, without the patcher's libraries.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string schmal(std::wstring_view w) {
  if (w.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::vector<std::wstring> argumente() {
  int anzahl = 0;
  wchar_t** liste = CommandLineToArgvW(GetCommandLineW(), &anzahl);
  std::vector<std::wstring> args;
  for (int i = 1; liste != nullptr && i < anzahl; ++i) args.emplace_back(liste[i]);
  LocalFree(liste);
  return args;
}

std::wstring umgebung(const wchar_t* name) {
  wchar_t wert[32768];
  const DWORD n = GetEnvironmentVariableW(name, wert, 32768);
  return n == 0 || n >= 32768 ? std::wstring() : std::wstring(wert, n);
}

std::wstring arbeitsordner() {
  wchar_t ordner[32768];
  const DWORD n = GetCurrentDirectoryW(32768, ordner);
  std::wstring w(ordner, n);
  // The folder as the patcher names it: without the separator at the end.
  if (w.size() > 3 && w.back() == L'\\') w.pop_back();
  return w;
}

std::wstring eigenerOrdner() {
  wchar_t pfad[32768];
  const DWORD n = GetModuleFileNameW(nullptr, pfad, 32768);
  std::wstring w(pfad, n);
  return w.substr(0, w.find_last_of(L'\\'));
}

// Writes `inhalt` under a temporary name first, so a reader never sees half of it.
bool schreibeGanz(const std::wstring& pfad, std::string_view inhalt) {
  const std::wstring vorlaeufig = pfad + L".tmp";
  const HANDLE h = CreateFileW(vorlaeufig.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD geschrieben = 0;
  const bool ok = WriteFile(h, inhalt.data(), static_cast<DWORD>(inhalt.size()), &geschrieben, nullptr) &&
                  geschrieben == inhalt.size();
  CloseHandle(h);
  return ok && MoveFileExW(vorlaeufig.c_str(), pfad.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void antworteMitVersion() {
  // A line as the patcher writes it: "\n" alone.
  (void)_setmode(_fileno(stdout), _O_BINARY);
  std::fputs("Kelvora-Patcher " KELVORA_ATTRAPPE_VERSION "\n", stdout);
  std::fflush(stdout);
}

int spiel() {
  const std::wstring protokoll = umgebung(L"KELVORA_SPIEL_PROTOKOLL");
  const std::wstring ende = umgebung(L"KELVORA_SPIEL_ENDE");
  if (protokoll.empty() || ende.empty()) return 3;
  std::string text;
  for (const std::wstring& a : argumente()) text += (text.empty() ? "" : " ") + schmal(a);
  text += " in " + schmal(arbeitsordner()) + " pid " + std::to_string(GetCurrentProcessId()) + "\n";
  if (!schreibeGanz(protokoll, text)) return 4;
  for (int i = 0; i < 1200 && GetFileAttributesW(ende.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  DeleteFileW(protokoll.c_str());
  return 0;
}

int patcherMerkt() {
  const std::vector<std::wstring> args = argumente();
  if (args.size() == 1 && args[0] == L"--version") {
    antworteMitVersion();
    return 0;
  }
  std::string text = schmal(arbeitsordner()) + "\n";
  for (const std::wstring& a : args) text += schmal(a) + "\n";
  return schreibeGanz(eigenerOrdner() + L"\\argumente.txt", text) ? 0 : 4;
}

int patcherHaelt() {
  const std::wstring marke = umgebung(L"KELVORA_ATTRAPPE_MARKE");
  if (!marke.empty()) {
    if (!schreibeGanz(marke, std::to_string(GetCurrentProcessId()))) return 4;
    Sleep(INFINITE);
  }
  antworteMitVersion();
  return 0;
}

}  // namespace

int main() {
  const std::string_view art = KELVORA_ATTRAPPE;
  if (art == "spiel") return spiel();
  if (art == "patcher_fehlercode") {
    antworteMitVersion();
    return 1;
  }
  if (art == "patcher_endlos") {
    Sleep(INFINITE);
    return 0;
  }
  if (art == "patcher_haelt") return patcherHaelt();
  if (art == "patcher_merkt") return patcherMerkt();
  return 2;
}
