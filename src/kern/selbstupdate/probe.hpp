// What the probe of a new version does the same on every system: how much of
// its answer counts, how often it is looked at, and how a time-out is worded.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"

namespace kelvora::kern {

// More than any "--version" answer; the rest is read and dropped so the child never blocks.
inline constexpr std::size_t hoechstensAusgabe = 65536;
// How often a running child is looked at while the limit runs.
inline constexpr auto blick = std::chrono::milliseconds(20);

// `s` without white space at either end.
std::string ohneLeerraum(std::string_view s);
// How long to wait for the child before looking again: `blick`, or less when
// the context's deadline comes sooner.
int millisekundenBis(const Kontext& ctx);
// The error for a probe ended because `begrenzt` (ctx limited to `frist`) ended.
Fehler probeBeendet(const Kontext& ctx, const Kontext& begrenzt, std::chrono::nanoseconds frist);

}  // namespace kelvora::kern
