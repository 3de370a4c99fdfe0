/*
 * Loopback socket helpers. These create a listener on a kernel-chosen port, run an accept loop
 * that notices a stop flag, connect to a local port and send a whole buffer.
 */
#include "hilfe/lokaler_lauscher.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelvora::test {

namespace {

constexpr int pollMillisekunden = 20;

}  // namespace

LokalerLauscher lauscheLokal(std::string_view wer) {
  LokalerLauscher l;
  l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in adr{};
  adr.sin_family = AF_INET;
  adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t laenge = sizeof adr;
  // The zeroed address leaves port 0, so the kernel picks one; getsockname reads it back.
  if (::bind(l.fd, reinterpret_cast<sockaddr*>(&adr), sizeof adr) != 0 || ::listen(l.fd, 16) != 0 ||
      ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&adr), &laenge) != 0) {
    throw std::runtime_error(std::string(wer) + ": cannot listen on 127.0.0.1");
  }
  l.port = ntohs(adr.sin_port);
  return l;
}

void nimmAnBis(int lauscher, const std::atomic<bool>& stopp, const std::function<void(int kunde)>& bediene) {
  while (!stopp.load()) {
    pollfd p{lauscher, POLLIN, 0};
    // The 20 ms timeout lets the loop check stopp regularly even when nobody connects.
    if (::poll(&p, 1, pollMillisekunden) <= 0) continue;
    const int kunde = ::accept4(lauscher, nullptr, nullptr, SOCK_CLOEXEC);
    // bediene runs on the accepting thread; a failed accept is skipped.
    if (kunde >= 0) bediene(kunde);
  }
}

int verbindeLokal(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // -1 covers both a failed socket and a refused connect, so callers can poll with it.
  if (fd < 0) return -1;
  sockaddr_in ziel{};
  ziel.sin_family = AF_INET;
  ziel.sin_port = htons(static_cast<std::uint16_t>(port));
  ziel.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&ziel), sizeof ziel) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendeAlles(int fd, const char* daten, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t k = ::send(fd, daten, n, MSG_NOSIGNAL);
    // Zero bytes sent also counts as failure, so the loop cannot spin forever.
    if (k <= 0) return false;
    daten += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace kelvora::test
