// The guard on Windows: the console's control events are noted. Ctrl-C and
// Ctrl-Break then wait for the guard; closing the console, logging off and
// shutting down end the process as soon as the handler returns, so the
// handler waits there until the swap is finished or undone, within the few
// seconds Windows grants it.
#include <windows.h>

#include "kern/selbstupdate/tauschwache.hpp"

namespace kelvora::kern {

namespace {

// Windows ends a process whose handler of a close event runs longer than
// five seconds.
constexpr DWORD SchliessenWarteMs = 4500;
// What a process ended by Ctrl-C reports.
constexpr UINT ExitStrgC = 0xC000013AU;

HANDLE fertig = nullptr;

BOOL WINAPI notiere(DWORD ereignis) {
  // Ctrl-C is event 0; the note must not be 0.
  merkeEndeWunsch(static_cast<int>(ereignis) + 1);
  if (ereignis != CTRL_C_EVENT && ereignis != CTRL_BREAK_EVENT && fertig != nullptr) {
    WaitForSingleObject(fertig, SchliessenWarteMs);
  }
  return TRUE;
}

}  // namespace

void halteEndeWuenscheFest() {
  fertig = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(&notiere, TRUE);
}

void gibEndeWuenscheFrei() {
  if (fertig != nullptr) SetEvent(fertig);
  SetConsoleCtrlHandler(&notiere, FALSE);
}

void endeWieVerlangt(int) { ExitProcess(ExitStrgC); }

}  // namespace kelvora::kern
