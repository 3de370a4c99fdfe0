// A function of one of Windows' own DLLs, looked up at run time, for calls
// that only some runs need or that older systems lack. The DLL comes from the
// system folder only, never from the DLL search path.
#pragma once

#include <windows.h>

namespace kelvora::kern {

// The function `name` of `dll`, or nullptr where the system has none.
template <typename Funktion>
Funktion systemFunktion(const wchar_t* dll, const char* name) {
  const HMODULE modul = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (modul == nullptr) return nullptr;
  return reinterpret_cast<Funktion>(reinterpret_cast<void*>(GetProcAddress(modul, name)));
}

}  // namespace kelvora::kern
