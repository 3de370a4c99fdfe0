// The lock file on Linux. Without share modes and delete-on-close, the file is
// held with flock, which excludes every other open file description, so two
// opens in one process exclude each other as well as two processes do. The
// holder removes the file before closing; the kernel drops the flock when the
// holder's process ends in any way, so a crash leaves a file that does not block.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "kern/pfad.hpp"
#include "kern/sperre.hpp"

namespace kelvora::kern {

namespace {

// Access refusals are retried for a short moment, ten waits of 50 ms.
constexpr int zugriffsWiederholungen = 10;
constexpr auto zugriffsPause = std::chrono::milliseconds(50);
// Between our open and our flock, the previous holder may remove the file and a
// third process may create a new one; each round then starts over. A bound
// keeps a file system with unstable inode numbers from spinning forever.
constexpr int neubeginne = 1000;

// The path still names the file behind `fd` (nobody removed or replaced it).
bool nochDieselbe(int fd, const std::string& pfad) {
  struct stat offen {};
  struct stat benannt {};
  if (fstat(fd, &offen) != 0 || stat(pfad.c_str(), &benannt) != 0) return false;
  return offen.st_dev == benannt.st_dev && offen.st_ino == benannt.st_ino;
}

Frei freigabe(int fd, std::string pfad) {
  auto erledigt = std::make_shared<std::atomic<bool>>(false);
  return [fd, pfad = std::move(pfad), erledigt] {
    // A second call must not remove a file that by now belongs to the next holder.
    if (erledigt->exchange(true)) return;
    unlink(pfad.c_str());
    close(fd);
  };
}

}  // namespace

Resultat<Frei> sperre(const std::string& pfad) {
  if (hatNul(pfad)) return systemFehler("open", pfad, EINVAL);
  int verweigert = 0;
  for (int runde = 0; runde < neubeginne; ++runde) {
    const int fd = open(pfad.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      Fehler f = ausSystemaufruf("open", pfad);
      if (istZugriffVerweigert(f) && verweigert < zugriffsWiederholungen) {
        ++verweigert;
        std::this_thread::sleep_for(zugriffsPause);
        continue;
      }
      return f;
    }
    int r;
    do {
      r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      const int nummer = errno;
      close(fd);
      if (nummer == EWOULDBLOCK) return ErrLaeuftBereits;
      return systemFehler("flock", pfad, nummer);
    }
    if (nochDieselbe(fd, pfad)) return freigabe(fd, pfad);
    close(fd);
  }
  return ErrLaeuftBereits;
}

}  // namespace kelvora::kern
