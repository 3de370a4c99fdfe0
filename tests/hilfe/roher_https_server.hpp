// A TLS server on 127.0.0.1 that answers every request with the same bytes,
// exactly as given: for answers that no HTTP library writes, such as a status
// line whose reason phrase holds control characters. Its certificate comes
// from the test CA.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "hilfe/test_ca.hpp"

namespace kelvora::test {

class RoherHttpsServer {
 public:
  RoherHttpsServer(const TestCA& ca, std::string antwort);
  ~RoherHttpsServer();
  RoherHttpsServer(const RoherHttpsServer&) = delete;
  RoherHttpsServer& operator=(const RoherHttpsServer&) = delete;

  // "https://127.0.0.1:port" followed by `pfad`.
  std::string adresse(std::string_view pfad) const;

 private:
  void nimmAn();
  void bediene(int kunde);

  Serverzertifikat zertifikat_;
  std::string antwort_;
  int lauscher_ = -1;
  int port_ = 0;
  std::atomic<bool> stoppt_{false};
  std::thread annahme_;
};

}  // namespace kelvora::test
