// The settings lock on Windows: a byte-range lock on the whole lock file,
// which the system drops with the handle when the process ends.
#include <io.h>
#include <windows.h>

#include "kern/einstellungen/konfigsperre.hpp"

namespace kelvora::kern {

namespace {

HANDLE griffVon(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

Resultat<bool> versucheKonfigsperre(int fd, const std::string& pfad) {
  OVERLAPPED bereich{};
  if (LockFileEx(griffVon(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                 &bereich)) {
    return true;
  }
  const DWORD nummer = GetLastError();
  if (nummer == ERROR_LOCK_VIOLATION || nummer == ERROR_IO_PENDING) return false;
  return systemFehler("LockFileEx", pfad, static_cast<int>(nummer));
}

void gibKonfigsperreFrei(int fd) {
  OVERLAPPED bereich{};
  (void)UnlockFileEx(griffVon(fd), 0, MAXDWORD, MAXDWORD, &bereich);
  _close(fd);
}

}  // namespace kelvora::kern
