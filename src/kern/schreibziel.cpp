/*
 * Wraps a file descriptor as a write target that writes each span in full, looping over short
 * writes and signal interruptions.
 */
#include <unistd.h>

#include <cerrno>

#include "kern/laden.hpp"

namespace kelvora::kern {

Schreibziel schreibeIn(int fd, std::string pfad) {
  return [fd, pfad = std::move(pfad)](std::span<const char> daten) -> Status {
    while (!daten.empty()) {
      const ssize_t n = ::write(fd, daten.data(), daten.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return ausSystemaufruf("write", pfad);
      daten = daten.subspan(static_cast<std::size_t>(n));
    }
    return ok();
  };
}

}  // namespace kelvora::kern
