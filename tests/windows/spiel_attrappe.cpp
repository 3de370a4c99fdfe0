// The game as the window tests start it: it writes "gestartet" beside itself
// and ends, so a test sees that the patcher started the game in its folder.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t pfad[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, pfad, MAX_PATH);
  std::wstring marke(pfad, n);
  marke = marke.substr(0, marke.find_last_of(L"\\/") + 1) + L"gestartet";
  HANDLE datei =
      CreateFileW(marke.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (datei == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(datei);
  return 0;
}
