// Windows takes a DLL that is not one of its KnownDLLs from the executable's
// folder before its own, and a downloaded patcher lies in the Downloads
// folder, beside whatever else was downloaded. So the executable imports at
// start only KnownDLLs (the build checks its import table); the other system
// DLLs are delay-loaded, and this hook loads them from the system folder
// only. Before any other code of the program runs, the process's DLL search
// is narrowed to the system folder as well, for the DLLs that system
// libraries load by name later (uxtheme.dll, version.dll and the like).
//
// Part of the executable itself, not of a library: the delay-load helper
// finds the hooks only when they are linked in.
#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

namespace {

FARPROC WINAPI ausDemSystemordner(unsigned meldung, PDelayLoadInfo info) {
  if (meldung != dliNotePreLoadLibrary) return nullptr;
  return reinterpret_cast<FARPROC>(LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

// System DLLs that system libraries load by name on the patcher's behalf:
// Schannel's certificate checks load crypt32. A load that passes its own
// search flags (LOAD_WITH_ALTERED_SEARCH_PATH; Wine's built-in libraries for
// their imports) ignores the default directories and still looks beside the
// executable first. Taken from the system folder here, they are found
// already loaded by name.
constexpr const wchar_t* VorabGeladen[] = {L"crypt32.dll"};

// The highest priority a program's own initialiser may take: before every
// static initialiser of the program and its libraries.
__attribute__((constructor(101))) void nurAusDemSystemordner() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  for (const wchar_t* name : VorabGeladen) LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = ausDemSystemordner;
// A DLL or function the system lacks ends the program, as a failed import at
// start would.
PfnDliHook __pfnDliFailureHook2 = nullptr;
}
