// A Windows handle closed with its owner; null and INVALID_HANDLE_VALUE both
// mean none.
#pragma once

#include <windows.h>

#include <utility>

namespace kelvora::kern {

struct Griff {
  HANDLE Handle = nullptr;
  Griff() = default;
  explicit Griff(HANDLE g) : Handle(g) {}
  Griff(Griff&& anderer) noexcept : Handle(std::exchange(anderer.Handle, nullptr)) {}
  Griff& operator=(Griff&& anderer) noexcept {
    std::swap(Handle, anderer.Handle);
    return *this;
  }
  ~Griff() {
    if (Offen()) CloseHandle(Handle);
  }
  bool Offen() const { return Handle != nullptr && Handle != INVALID_HANDLE_VALUE; }
};

}  // namespace kelvora::kern
