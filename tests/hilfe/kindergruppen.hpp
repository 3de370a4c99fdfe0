// Helpers that a window test starts in process groups of their own (a
// virtual display, a WebDriver and the browser it starts) would outlive a
// test program that ends early, and keep CTest waiting on their output until
// its timeout. Registered groups are killed when the test program exits or
// dies of a fatal signal.
#pragma once

#include <sys/types.h>

namespace kelvora::test {

// `gruppe` (a process group id) is killed with the test program.
void endeMitTestprogramm(pid_t gruppe);
// `gruppe` has been ended in order; forget it.
void vergissGruppe(pid_t gruppe);

}  // namespace kelvora::test
