// A listening TCP socket on 127.0.0.1 for the test servers that speak raw
// bytes, the loop that takes their connections, and the two calls of the
// relays among them.
#pragma once

#include <atomic>
#include <cstddef>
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

// A connection to 127.0.0.1:`port`; -1 when nobody takes it.
int verbindeLokal(int port);

// Sends all `n` bytes; false when the other side is gone.
bool sendeAlles(int fd, const char* daten, std::size_t n);

}  // namespace kelvora::test
