// Work waiting for the window thread: closures queued from any task and run
// on the window thread, oldest first.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace kelvora::fenster {

class Warteschlange {
 public:
  // Appends `fn`; never waits for a running drain.
  void stelle(std::function<void()> fn);
  // Runs everything queued up to now, in order, without holding the lock, so
  // work queued by a closure waits for the next drain.
  void abarbeiten();

 private:
  std::mutex mu_;
  std::vector<std::function<void()>> liste_;
};

}  // namespace kelvora::fenster
