#include "kern/netz/durchsatz.hpp"

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

namespace {

using namespace std::chrono_literals;

// The span the rate looks back over, and how finely it keeps what it saw.
constexpr std::chrono::milliseconds Fenster = 5s;
constexpr std::chrono::milliseconds ProbenAbstand = 100ms;
constexpr std::chrono::milliseconds KuerzesteSpanne = 500ms;

// n / d rounded to the nearest whole number, halves away from zero (n, d ≥ 0).
std::int64_t gerundet(std::int64_t n, std::int64_t d) { return (2 * n + d) / (2 * d); }

// "1.234": a point between every three digits.
std::string mitTausendern(std::int64_t n) {
  std::string ziffern = std::to_string(n);
  for (auto i = static_cast<std::ptrdiff_t>(ziffern.size()) - 3; i > 0; i -= 3) ziffern.insert(i, 1, '.');
  return ziffern;
}

}  // namespace

Durchsatz::Durchsatz(Zeitpunkt beginn) : proben_{{beginn, 0}}, letzte_{beginn, 0} {}

void Durchsatz::Melde(Zeitpunkt jetzt, std::int64_t geladen) {
  letzte_ = {jetzt, geladen};
  if (jetzt - proben_.back().Zeit >= ProbenAbstand) proben_.push_back(letzte_);
  // The oldest sample kept is the last one at least a window back.
  while (proben_.size() > 1 && jetzt - proben_[1].Zeit >= Fenster) proben_.pop_front();
}

std::optional<std::int64_t> Durchsatz::Rate() const {
  const Probe& erste = proben_.front();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(letzte_.Zeit - erste.Zeit).count();
  if (ms < KuerzesteSpanne.count()) return std::nullopt;
  return (letzte_.Geladen - erste.Geladen) * 1000 / ms;
}

std::optional<std::int64_t> Durchsatz::RestSekunden(std::int64_t gesamt) const {
  const std::int64_t offen = gesamt - letzte_.Geladen;
  if (offen <= 0) return 0;
  const auto rate = Rate();
  if (!rate || *rate <= 0) return std::nullopt;
  return (offen + *rate - 1) / *rate;
}

std::string GroesseText(std::int64_t bytes) {
  if (bytes >= 1048576) {
    const std::int64_t zehntel = gerundet(bytes * 10, 1048576);
    if (zehntel % 10 == 0) return mitTausendern(zehntel / 10) + " MB";
    return format("%s,%d MB", mitTausendern(zehntel / 10), zehntel % 10);
  }
  if (bytes >= 1024) return mitTausendern(gerundet(bytes, 1024)) + " KB";
  return format("%d Bytes", bytes);
}

std::string RestText(std::int64_t sekunden) {
  const std::int64_t s = sekunden % 60;
  const std::int64_t m = sekunden / 60 % 60;
  const std::int64_t h = sekunden / 3600;
  if (h > 0) return format("noch %d:%02d:%02d", h, m, s);
  return format("noch %d:%02d", m, s);
}

}  // namespace kelvora::kern
