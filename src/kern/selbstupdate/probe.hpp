// The probe of a new version: it is started with "--version" and must answer
// in time. What every system does the same: how much of its answer counts, how
// often it is looked at, and how a time-out is worded.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"

namespace kelvora::kern {

// Time limit of StandardProbe.
inline constexpr std::chrono::seconds ProbeFrist{30};

// Starts `exe` with "--version" in its own folder, with empty standard input,
// and returns its standard output without white space at either end. After
// `frist`, or when `ctx` ends, the process and everything it started are
// killed. Not starting, a non-zero exit and a kill are errors.
Resultat<std::string> probiere(const Kontext& ctx, const std::string& exe, std::chrono::nanoseconds frist);
// probiere with ProbeFrist.
Resultat<std::string> StandardProbe(const Kontext& ctx, const std::string& exe);

// More than any "--version" answer; the rest is read and dropped so the child never blocks.
inline constexpr std::size_t MaxProbeAntwort = 65536;
// How often a running child is looked at while the limit runs.
inline constexpr auto ProbeBlickAbstand = std::chrono::milliseconds(20);

// `s` without white space at either end.
std::string ohneLeerraum(std::string_view s);
// How long to wait for the child before looking again: `ProbeBlickAbstand`, or less when
// the context's deadline comes sooner.
int millisekundenBis(const Kontext& ctx);
// The error for a probe ended because `begrenzt` (ctx limited to `frist`) ended.
Fehler probeBeendet(const Kontext& ctx, const Kontext& begrenzt, std::chrono::nanoseconds frist);

}  // namespace kelvora::kern
