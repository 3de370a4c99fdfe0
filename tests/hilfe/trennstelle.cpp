/*
 * Relays loopback TCP connections to a target port and cuts the first few connections that carry
 * enough bytes from the server. An accept thread hands each client socket to a new thread running
 * leite, which connects to the target and copies data both ways using poll. gebrochen_ is shared
 * by all connections and counts those cut so far. The destructor sets stoppt_, which every relay
 * loop checks after each poll. It joins annahme_ before faeden_, so no thread is added while they
 * are being joined.
 */
#include "hilfe/trennstelle.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "hilfe/lokaler_lauscher.hpp"

namespace kelvora::test {

Trennstelle::Trennstelle(int zielPort, std::int64_t nachBytes, int brueche, std::function<void()> danach)
    : zielPort_(zielPort), nachBytes_(nachBytes), brueche_(brueche), danach_(std::move(danach)) {
  const LokalerLauscher l = lauscheLokal("breaking relay");
  lauscher_ = l.fd;
  port_ = l.port;
  annahme_ = std::thread([this] {
    nimmAnBis(lauscher_, stoppt_, [this](int kunde) {
      std::lock_guard lock(mu_);
      // faeden_ is appended to under mu_ because this runs on the accept thread.
      faeden_.emplace_back([this, kunde] { leite(kunde); });
    });
  });
}

Trennstelle::~Trennstelle() {
  stoppt_.store(true);
  annahme_.join();
  for (std::thread& f : faeden_) f.join();
  ::close(lauscher_);
}

std::string Trennstelle::adresse(std::string_view pfad) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(pfad);
}

void Trennstelle::leite(int kunde) {
  const int server = verbindeLokal(zielPort_);
  std::int64_t vomServer = 0;
  bool offen = server >= 0;
  bool gebrochen = false;
  char puffer[16384];
  while (offen && !stoppt_.load()) {
    pollfd p[2] = {{kunde, POLLIN, 0}, {server, POLLIN, 0}};
    // The 20 ms timeout brings the loop back to check stoppt_ even when neither side sends
    // anything.
    if (::poll(p, 2, 20) <= 0) continue;
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::recv(kunde, puffer, sizeof puffer, 0);
      offen = n > 0 && sendeAlles(server, puffer, static_cast<std::size_t>(n));
    }
    if (offen && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      // Only a connection that carries more than `nachBytes_` is broken off.
      const bool kappen = gebrochen_.load() < brueche_;
      std::size_t wunsch = sizeof puffer;
      // The read is capped at the bytes still allowed before the cut, so the cut happens exactly
      // at nachBytes_: with nachBytes_ 1000 and vomServer 900, at most 100 bytes are read.
      if (kappen) wunsch = static_cast<std::size_t>(std::min<std::int64_t>(wunsch, nachBytes_ - vomServer));
      const ssize_t n = ::recv(server, puffer, wunsch, 0);
      offen = n > 0 && sendeAlles(kunde, puffer, static_cast<std::size_t>(n));
      if (n > 0) vomServer += n;
      if (kappen && vomServer >= nachBytes_) {
        // fetch_add claims a slot atomically. If another connection took the last slot in the
        // meantime, the old value is at least brueche_, and this connection stays open.
        gebrochen = gebrochen_.fetch_add(1) < brueche_;
        offen = !gebrochen;
      }
    }
  }
  if (server >= 0) ::close(server);
  ::close(kunde);
  // danach_ runs only after both sockets are closed, and only on a connection that claimed a slot.
  if (gebrochen && danach_) danach_();
}

}  // namespace kelvora::test
