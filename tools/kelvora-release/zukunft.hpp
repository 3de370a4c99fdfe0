// How far ahead of the publisher's clock a manifest may be dated.
#pragma once

#include <chrono>

namespace kelvora::release {

// "signieren" refuses a manifest created later than this ahead of the clock:
// clocks differ a little. A patcher that takes a manifest dated later refuses
// every release created before that date for a while.
inline constexpr std::chrono::seconds ZukunftErlaubt{5 * 60};
// What the check of a deployment allows on top for the difference between the
// clock that signed and the clock that checks.
inline constexpr std::chrono::seconds UhrenAbweichung{60};

}  // namespace kelvora::release
