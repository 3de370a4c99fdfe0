/*
 * Serves one fixed byte string over TLS on a loopback port. The constructor issues a certificate,
 * opens the listener and starts an accepting thread. That thread hands each connection to bediene,
 * which completes the handshake, reads the request head and writes the answer unchanged. The
 * destructor stops the thread before closing the listener.
 */
#include "hilfe/roher_https_server.hpp"

#include <openssl/ssl.h>
#include <unistd.h>

#include <memory>

#include "hilfe/lokaler_lauscher.hpp"

namespace kelvora::test {

namespace {

struct SslCtxLoeschen {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslLoeschen {
  void operator()(SSL* s) const { SSL_free(s); }
};

}  // namespace

RoherHttpsServer::RoherHttpsServer(const TestCA& ca, std::string antwort)
    : zertifikat_(ca.stelleAus()), antwort_(std::move(antwort)) {
  const LokalerLauscher l = lauscheLokal("raw HTTPS server");
  lauscher_ = l.fd;
  port_ = l.port;
  // The thread starts last, once the listener and the port are set.
  annahme_ = std::thread([this] { nimmAn(); });
}

RoherHttpsServer::~RoherHttpsServer() {
  // The join comes before the close, so the accepting loop never uses a closed socket.
  stoppt_.store(true);
  annahme_.join();
  ::close(lauscher_);
}

std::string RoherHttpsServer::adresse(std::string_view pfad) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(pfad);
}

// One connection at a time is all a patcher run needs.
void RoherHttpsServer::nimmAn() {
  nimmAnBis(lauscher_, stoppt_, [this](int kunde) {
    // The socket is closed here after every return from bediene, including early ones.
    bediene(kunde);
    ::close(kunde);
  });
}

void RoherHttpsServer::bediene(int kunde) {
  // A new context is built for each connection; if the certificate or key is refused, the
  // connection is closed without a handshake.
  const std::unique_ptr<SSL_CTX, SslCtxLoeschen> ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || SSL_CTX_use_certificate(ctx.get(), zertifikat_.zertifikat.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), zertifikat_.schluessel.get()) != 1) {
    return;
  }
  // The SSL object is declared after the context, so it is freed first.
  const std::unique_ptr<SSL, SslLoeschen> ssl(SSL_new(ctx.get()));
  SSL_set_fd(ssl.get(), kunde);
  if (SSL_accept(ssl.get()) != 1) return;
  // The request is read up to the end of its head; its content does not matter.
  std::string anfrage;
  char puffer[4096];
  // A client that disconnects before the empty line gets no answer.
  while (anfrage.find("\r\n\r\n") == std::string::npos) {
    const int n = SSL_read(ssl.get(), puffer, sizeof puffer);
    if (n <= 0) return;
    anfrage.append(puffer, static_cast<std::size_t>(n));
  }
  // The answer goes out in one write, without any framing of its own.
  SSL_write(ssl.get(), antwort_.data(), static_cast<int>(antwort_.size()));
  SSL_shutdown(ssl.get());
}

}  // namespace kelvora::test
