// A DLL planted beside the patcher under the name of a system DLL: when any
// process loads it, it leaves "<its file name>.geladen" beside itself. It
// imports nothing but kernel32, which every process has loaded already.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE modul, DWORD grund, LPVOID) {
  if (grund != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t pfad[MAX_PATH + 16];
  const DWORD n = GetModuleFileNameW(modul, pfad, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  lstrcatW(pfad, L".geladen");
  HANDLE marke = CreateFileW(pfad, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marke != INVALID_HANDLE_VALUE) CloseHandle(marke);
  return TRUE;
}
