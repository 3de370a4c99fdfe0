// Streaming SHA-256 of a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "kern/aufschub.hpp"
#include "kern/dateien.hpp"
#include "kern/pfad.hpp"
#include "kern/sha256.hpp"

namespace kelvora::kern {

namespace {

// Hashes what is left to read of the open file `fd`.
Resultat<Hash> hashVon(int fd, const std::string& pfad) {
  // Large reads keep the system-call count low for the 256 MiB the manifest allows.
  constexpr std::size_t puffergroesse = 1 << 20;
  auto puffer = std::make_unique_for_overwrite<char[]>(puffergroesse);
  Sha256 sha;
  std::int64_t gelesen = 0;
  for (;;) {
    const ssize_t n = read(fd, puffer.get(), puffergroesse);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ausSystemaufruf("read", pfad);
    }
    if (n == 0) break;
    sha.fuettere({puffer.get(), static_cast<std::size_t>(n)});
    gelesen += n;
  }
  return Hash{sha.hex(), gelesen};
}

}  // namespace

Resultat<Hash> HashDatei(const std::string& pfad) {
  if (hatNul(pfad)) return systemFehler("open", pfad, EINVAL);
  const int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ausSystemaufruf("open", pfad);
  Aufschub schliessen([fd] { close(fd); });
  return hashVon(fd, pfad);
}

Resultat<std::optional<Hash>> hashNormaleDatei(const std::string& pfad) {
  // O_NOFOLLOW refuses a link put in place of the file after it was inspected;
  // O_NONBLOCK keeps a FIFO put there from stalling the open.
  if (hatNul(pfad)) return systemFehler("open", pfad, EINVAL);
  const int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return std::optional<Hash>();
    return ausSystemaufruf("open", pfad);
  }
  Aufschub schliessen([fd] { close(fd); });
  struct stat info {};
  if (fstat(fd, &info) != 0) return ausSystemaufruf("fstat", pfad);
  if (!S_ISREG(info.st_mode)) return std::optional<Hash>();
  Hash h = KELVORA_TRY(hashVon(fd, pfad));
  return std::optional<Hash>(std::move(h));
}

}  // namespace kelvora::kern
