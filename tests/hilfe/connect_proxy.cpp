#include "hilfe/connect_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "hilfe/lokaler_lauscher.hpp"

namespace kelvora::test {

namespace {

// This timeout sets how long an idle tunnel takes to notice `stoppt_`.
constexpr int pollMillisekunden = 20;

}  // namespace

ConnectProxy::ConnectProxy() {
  const LokalerLauscher l = lauscheLokal("proxy");
  lauscher_ = l.fd;
  port_ = l.port;
  annahme_ = std::thread([this] { nimmAn(); });
}

ConnectProxy::~ConnectProxy() {
  stoppt_.store(true);
  // Once the accept thread has ended, nothing can append to `tunnel_` any more, so the loop below
  // can walk it without the lock.
  annahme_.join();
  for (auto& t : tunnel_) t.join();
  ::close(lauscher_);
}

std::string ConnectProxy::adresse() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectProxy::ziele() const {
  std::lock_guard lock(mu_);
  return ziele_;
}

void ConnectProxy::nimmAn() {
  nimmAnBis(lauscher_, stoppt_, [this](int kunde) {
    std::lock_guard lock(mu_);
    tunnel_.emplace_back([this, kunde] { bediene(kunde); });
  });
}

void ConnectProxy::bediene(int kunde) {
  std::string kopf;
  char puffer[16384];
  // The loop reads until the blank line that ends the header; if the client closes before that,
  // nothing is recorded.
  while (kopf.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(kunde, puffer, sizeof puffer, 0);
    if (n <= 0) {
      ::close(kunde);
      return;
    }
    kopf.append(puffer, static_cast<std::size_t>(n));
  }
  // "CONNECT 127.0.0.1:port HTTP/1.1"; only loopback targets are served.
  const auto ende = kopf.find(' ', 8);
  const std::string ziel = kopf.starts_with("CONNECT ") ? kopf.substr(8, ende - 8) : "";
  {
    std::lock_guard lock(mu_);
    ziele_.push_back(ziel);
  }
  const auto doppelpunkt = ziel.rfind(':');
  // The port is taken after the last colon, 8443 in the example. Other hosts get no connection and
  // so end with 502.
  const int server =
      ziel.starts_with("127.0.0.1:") ? verbindeLokal(std::stoi(ziel.substr(doppelpunkt + 1))) : -1;
  if (server < 0) {
    const char nein[] = "HTTP/1.1 502 Bad Gateway\r\n\r\n";
    sendeAlles(kunde, nein, sizeof nein - 1);
    ::close(kunde);
    return;
  }
  const char ja[] = "HTTP/1.1 200 Connection established\r\n\r\n";
  bool offen = sendeAlles(kunde, ja, sizeof ja - 1);
  while (offen && !stoppt_.load()) {
    pollfd p[2] = {{kunde, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, pollMillisekunden) <= 0) continue;
    for (int i = 0; i < 2 && offen; ++i) {
      if (p[i].revents == 0) continue;
      const ssize_t n = ::recv(p[i].fd, puffer, sizeof puffer, 0);
      // Data read from one side goes to the other (`1 - i`). A closed peer, a read error or a
      // failed send ends the tunnel and closes both sockets.
      offen = n > 0 && sendeAlles(p[1 - i].fd, puffer, static_cast<std::size_t>(n));
    }
  }
  ::close(server);
  ::close(kunde);
}

}  // namespace kelvora::test
