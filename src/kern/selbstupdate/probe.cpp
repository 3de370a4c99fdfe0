/*
 * Helpers of the version probe that do not depend on the system: trimming the answer, choosing how
 * long to wait before the next look, and wording why a probe was ended.
 */
#include "kern/selbstupdate/probe.hpp"

#include <algorithm>
#include <cctype>

#include "kern/grundlagen/format.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora::kern {

std::string ohneLeerraum(std::string_view s) {
  auto leer = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && leer(s.front())) s.remove_prefix(1);
  while (!s.empty() && leer(s.back())) s.remove_suffix(1);
  return std::string(s);
}

int millisekundenBis(const Kontext& ctx) {
  auto rest = ProbeBlickAbstand;
  if (auto frist = ctx.frist()) {
    rest = std::min(rest, std::chrono::ceil<std::chrono::milliseconds>(*frist - Kontext::Uhr::now()));
  }
  // A deadline already passed gives a negative rest, which is clamped to 0 so that poll returns at
  // once instead of waiting without limit.
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
}

Fehler probeBeendet(const Kontext& ctx, const Kontext& begrenzt, std::chrono::nanoseconds frist) {
  // Only the probe's own time limit running out, while the caller's context is still live, is
  // reported with frist.
  if (ist(begrenzt.grund(), ErrKontextFrist) && !ctx.beendet()) {
    return fehler("keine Antwort nach %v, Prozess beendet: %w", frist, ErrKontextFrist);
  }
  return fehler("Prozess beendet: %w", begrenzt.grund());
}

Resultat<std::string> StandardProbe(const Kontext& ctx, const std::string& exe) {
  return probiere(ctx, exe, ProbeFrist);
}

}  // namespace kelvora::kern
