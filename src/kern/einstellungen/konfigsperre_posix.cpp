// The settings lock on Linux: flock, which excludes every other open file
// description, so two saves in one process exclude each other as two
// processes do.
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kern/einstellungen/konfigsperre.hpp"

namespace kelvora::kern {

Resultat<bool> versucheKonfigsperre(int fd, const std::string& pfad) {
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return systemFehler("flock", pfad, errno);
}

void gibKonfigsperreFrei(int fd) { close(fd); }

}  // namespace kelvora::kern
