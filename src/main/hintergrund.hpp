// The clean-up beside the executable after a self-update: a task with an
// owner, on a thread of its own, that never delays the run and never keeps
// the process from ending.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kelvora {

class Hintergrundaufraeumen {
 public:
  // Starts removing what a self-update left beside `exe`: up to 60 attempts,
  // 500 ms apart, stopping at the first success. Nothing for an empty path.
  explicit Hintergrundaufraeumen(std::string exe);
  // Stops the clean-up and waits for it: the first attempt and an attempt
  // under way finish (a few file operations, so a lock or a removal is never
  // cut off half-way), the pauses between attempts are not waited out.
  ~Hintergrundaufraeumen() = default;

  Hintergrundaufraeumen(const Hintergrundaufraeumen&) = delete;
  Hintergrundaufraeumen& operator=(const Hintergrundaufraeumen&) = delete;

  // True while attempts remain.
  bool laeuft() const { return laeuft_.load(); }

 private:
  void raeumeAuf(const std::string& exe, const std::stop_token& halt);

  std::atomic<bool> laeuft_{false};
  std::mutex mu_;
  std::condition_variable_any pause_;
  // Last: it starts after the members it uses and is stopped and joined first.
  std::jthread thread_;
};

}  // namespace kelvora
