// The idle watchdog of a large download: when no data came for the idle time,
// it marks the download as stalled and ends its context.
#pragma once

#include <atomic>
#include <chrono>

#include "kern/grundlagen/kontext.hpp"

namespace kelvora::kern {

class Leerlaufwaechter {
 public:
  Leerlaufwaechter(Kontext ctx, std::chrono::nanoseconds leer);

  // Data arrived: the idle time starts again.
  void neustart();
  // Checked while the download waits; fires once the idle time has passed.
  void pruefe();
  bool ausgeloest() const { return ausgeloest_.load(); }

 private:
  Kontext ctx_;
  std::chrono::nanoseconds leer_;
  std::chrono::steady_clock::time_point frist_;
  std::atomic<bool> ausgeloest_{false};
};

}  // namespace kelvora::kern
