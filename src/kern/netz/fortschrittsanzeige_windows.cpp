#include <windows.h>

#include "kern/netz/fortschrittsanzeige.hpp"

namespace kelvora::kern {

// A console answers the question for its mode; a file, a pipe or NUL does not.
bool fehlerausgabeIstTerminal() {
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD modus = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &modus) != 0;
}

}  // namespace kelvora::kern
