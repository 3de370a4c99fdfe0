// A minimal HTTPS proxy on 127.0.0.1: it answers CONNECT, opens the tunnel to
// the named host on 127.0.0.1 and relays bytes both ways. It records every
// CONNECT target, so tests can see which requests went through a proxy.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvora::test {

class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  // "http://127.0.0.1:port", the form the proxy variables take.
  std::string adresse() const;
  std::vector<std::string> ziele() const;

 private:
  void nimmAn();
  void bediene(int kunde);

  int lauscher_ = -1;
  int port_ = 0;
  std::atomic<bool> stoppt_{false};
  std::thread annahme_;
  mutable std::mutex mu_;
  std::vector<std::thread> tunnel_;
  std::vector<std::string> ziele_;
};

}  // namespace kelvora::test
