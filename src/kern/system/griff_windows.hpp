// A Windows handle closed with its owner; null and INVALID_HANDLE_VALUE both
// mean none.
#pragma once

#include <windows.h>

#include <utility>

namespace kelvora::kern {

struct Griff {
  HANDLE h = nullptr;
  Griff() = default;
  explicit Griff(HANDLE g) : h(g) {}
  Griff(Griff&& anderer) noexcept : h(std::exchange(anderer.h, nullptr)) {}
  Griff& operator=(Griff&& anderer) noexcept {
    std::swap(h, anderer.h);
    return *this;
  }
  ~Griff() {
    if (offen()) CloseHandle(h);
  }
  bool offen() const { return h != nullptr && h != INVALID_HANDLE_VALUE; }
};

}  // namespace kelvora::kern
