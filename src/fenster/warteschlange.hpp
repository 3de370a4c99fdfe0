// Work waiting for the window thread: closures queued from any task and run
// on the window thread, oldest first.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace kelvora::fenster {

class Warteschlange {
 public:
  // Appends `fn`; never waits for a running drain.
  void stelle(std::function<void()> fn);
  // Runs everything queued up to now, in order, without holding the lock, so
  // work queued by a closure waits for the next drain. A closure that opens
  // a box runs a nested drain from the box's message loop; that drain goes
  // on with the rest of this one first, so nothing overtakes.
  void abarbeiten();
  // The window thread is gone: what is queued is dropped without running,
  // and so is everything queued later. A task waiting for a result then
  // learns that no result comes.
  void schliessen();

 private:
  std::mutex mu_;
  // Each closure with its place in the order of queuing.
  std::deque<std::pair<std::uint64_t, std::function<void()>>> liste_;
  std::uint64_t naechste_ = 0;
  bool geschlossen_ = false;
};

}  // namespace kelvora::fenster
