// Runs a function when the scope ends, unless cancelled first.
#pragma once

#include <utility>

namespace kelvora::kern {

template <class F>
class [[nodiscard]] Aufschub {
 public:
  explicit Aufschub(F f) : f_(std::move(f)) {}
  ~Aufschub() {
    if (aktiv_) f_();
  }
  Aufschub(const Aufschub&) = delete;
  Aufschub& operator=(const Aufschub&) = delete;

  void aufheben() { aktiv_ = false; }

 private:
  F f_;
  bool aktiv_ = true;
};

}  // namespace kelvora::kern
