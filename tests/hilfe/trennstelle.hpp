// A TCP relay on 127.0.0.1 in front of a test server that breaks connections
// off mid-way, as a weak line does: the first connections are closed after a
// given number of bytes from the server, the later ones pass untouched. The
// TLS inside passes through unread, so the server's certificate still fits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvora::test {

class Trennstelle {
 public:
  // Relays to 127.0.0.1:`zielPort`. The first `brueche` connections that
  // carry more than `nachBytes` bytes from the server end after that many;
  // `danach` runs each time, after the connection is closed (a test may
  // change the server's files there).
  Trennstelle(int zielPort, std::int64_t nachBytes, int brueche, std::function<void()> danach = {});
  ~Trennstelle();
  Trennstelle(const Trennstelle&) = delete;
  Trennstelle& operator=(const Trennstelle&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:port" followed by `pfad`.
  std::string adresse(std::string_view pfad) const;
  // How many connections were broken off so far.
  int gebrochen() const { return gebrochen_.load(); }

 private:
  void leite(int kunde);

  int zielPort_;
  std::int64_t nachBytes_;
  int brueche_;
  std::function<void()> danach_;
  int lauscher_ = -1;
  int port_ = 0;
  std::atomic<bool> stoppt_{false};
  std::atomic<int> gebrochen_{0};
  std::mutex mu_;
  std::vector<std::thread> faeden_;
  std::thread annahme_;
};

}  // namespace kelvora::test
