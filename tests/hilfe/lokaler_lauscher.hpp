// A listening TCP socket on 127.0.0.1 for the test servers that speak raw
// bytes, and the loop that takes their connections.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

namespace kelvora::test {

struct LokalerLauscher {
  int fd = -1;
  int port = 0;
};

// Listens on a free port of 127.0.0.1; throws, naming `wer`, when it cannot.
LokalerLauscher lauscheLokal(std::string_view wer);

// Hands every connection that arrives at `lauscher` to `bediene` until `stopp`
// is set; `stopp` is looked at every few milliseconds.
void nimmAnBis(int lauscher, const std::atomic<bool>& stopp, const std::function<void(int kunde)>& bediene);

}  // namespace kelvora::test
