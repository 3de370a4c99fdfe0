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

#include "kern/spielordner/fremder_eintrag.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

// Access refusals are retried for a short moment, ten waits of 50 ms.
constexpr int ZugriffsWiederholungen = 10;
constexpr auto ZugriffsPause = std::chrono::milliseconds(50);
// Between our open and our flock, the previous holder may remove the file and a
// third process may create a new one; each round then starts over. A bound
// keeps a file system with unstable inode numbers from spinning forever.
constexpr int Neubeginne = 1000;

// The path still names the file behind `fd` (nobody removed or replaced it).
bool nochDieselbe(int fd, const std::string& pfad) {
  struct stat offen {};
  struct stat benannt {};
  if (fstat(fd, &offen) != 0 || stat(pfad.c_str(), &benannt) != 0) return false;
  return offen.st_dev == benannt.st_dev && offen.st_ino == benannt.st_ino;
}

// Opens the lock file without following a link, creating it when missing. The
// lock is taken on a read-only descriptor (flock needs no more), so a file left
// by another user opens as long as it is readable. Where the system refuses to
// create over another user's file (protected_regular in sticky folders), it is
// opened as it stands. Anything but a regular file is refused.
int oeffneSperrdatei(const std::string& pfad) {
  // O_NONBLOCK: a FIFO planted there would otherwise block the open.
  constexpr int art = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(pfad.c_str(), art | O_CREAT, 0644);
  if (fd < 0 && errno == EACCES) {
    fd = open(pfad.c_str(), art);
    if (fd < 0) errno = EACCES;  // the refusal to create is the news, not a missing file
  }
  if (fd < 0) return fd;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

// Whatever the umask, the next user must be able to open a lock file this run
// leaves behind. Only a file of our own with no other name is changed: a hard
// link planted at the lock's name would otherwise open someone's private file
// to everyone. Only the owner can change it anyway, so a failure is fine.
void oeffneFuerAlle(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_nlink != 1 || info.st_uid != geteuid()) return;
  (void)fchmod(fd, 0644);
}

// A link, folder or other entry at the lock's name.
Fehler fremd(const std::string& pfad, const Fehler& ursache) {
  auto info = dateiInfo(pfad);
  if (!info || info->Art == DateiArt::Regulaer) return ursache;
  return fremderEintrag(pfad, info->Art);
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
  for (int runde = 0; runde < Neubeginne; ++runde) {
    const int fd = oeffneSperrdatei(pfad);
    if (fd < 0) {
      const int nummer = errno;
      Fehler f = systemFehler("open", pfad, nummer);
      if (nummer == ELOOP || nummer == EISDIR) return fremd(pfad, f);
      if (istZugriffVerweigert(f) && verweigert < ZugriffsWiederholungen) {
        ++verweigert;
        std::this_thread::sleep_for(ZugriffsPause);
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
    if (nochDieselbe(fd, pfad)) {
      oeffneFuerAlle(fd);
      return freigabe(fd, pfad);
    }
    close(fd);
  }
  return ErrLaeuftBereits;
}

}  // namespace kelvora::kern
