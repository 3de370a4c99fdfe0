/*
 * Tells on POSIX whether standard error is a terminal, using isatty on its descriptor.
 */
#include <unistd.h>

#include "konsole/fortschrittsanzeige.hpp"

namespace kelvora::konsole {

bool fehlerausgabeIstTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kelvora::konsole
