// A real HTTPS server on 127.0.0.1 in the test process (cpp-httplib with
// OpenSSL; the build supplies CPPHTTPLIB_OPENSSL_SUPPORT), with a certificate
// from a test CA. Tests register their handlers on `server()` and then call
// `starte()`.
#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hilfe/test_ca.hpp"

namespace kelvora::test {

class HttpsServer {
 public:
  // Its certificate names 127.0.0.1 and localhost, or the `namen` and the
  // `subjekt` given (TestCA::stelleAus), so a test can serve one issued for
  // another host.
  explicit HttpsServer(const TestCA& ca, const std::string& namen = "IP:127.0.0.1,DNS:localhost",
                       const std::string& subjekt = "127.0.0.1");
  // With a certificate of the test's own (one that expired, for example).
  explicit HttpsServer(Serverzertifikat zertifikat);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  httplib::SSLServer& server() { return server_; }
  // Binds to a free port on 127.0.0.1 and serves on a thread of its own.
  void starte();

  int port() const { return port_; }
  // "127.0.0.1:port"
  std::string host() const;
  // "https://127.0.0.1:port" followed by `pfad`.
  std::string adresse(std::string_view pfad) const;

  // What arrived, in order: the path and the two headers the patcher sends.
  struct Anfrage {
    std::string pfad;
    std::string userAgent;
    std::string cacheControl;
  };
  std::vector<Anfrage> anfragen() const;

  // For handlers that stall: true once the server shuts down.
  bool stoppt() const { return stoppt_.load(); }
  // For handlers: sleeps until the server shuts down.
  void warteAufStopp() const;

 private:
  Serverzertifikat zertifikat_;
  httplib::SSLServer server_;
  std::thread faden_;
  int port_ = 0;
  std::atomic<bool> stoppt_{false};
  mutable std::mutex mu_;
  std::vector<Anfrage> anfragen_;
};

}  // namespace kelvora::test
