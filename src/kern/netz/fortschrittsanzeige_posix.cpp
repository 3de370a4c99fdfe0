/*
 * isatty returns 1 only when standard error is a terminal.
 */
#include <unistd.h>

#include "kern/netz/fortschrittsanzeige.hpp"

namespace kelvora::kern {

bool fehlerausgabeIstTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kelvora::kern
