#include "kern/netz/fortschrittsanzeige.hpp"

#include <iostream>

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

namespace {

// Often enough for a rate to feel live, rarely enough not to flood a terminal.
constexpr std::chrono::milliseconds ZeichenAbstand{250};

}  // namespace

Fortschrittsanzeige::Fortschrittsanzeige(std::ostream& ziel, bool terminal, std::string_view was, Uhr uhr)
    : ziel_(ziel), terminal_(terminal), was_(was), uhr_(std::move(uhr)), durchsatz_(uhr_()) {}

Fortschrittsanzeige::Fortschrittsanzeige(std::string_view was)
    : Fortschrittsanzeige(std::cerr, fehlerausgabeIstTerminal(), was) {}

Fortschrittsanzeige::~Fortschrittsanzeige() { raeume(); }

FortschrittFn Fortschrittsanzeige::fn() {
  if (!terminal_) return {};
  return [this](std::int64_t geladen, std::int64_t gesamt) { zeige(geladen, gesamt); };
}

void Fortschrittsanzeige::raeume() {
  if (breite_ == 0) return;
  ziel_ << '\r' << std::string(breite_, ' ') << '\r' << std::flush;
  breite_ = 0;
}

void Fortschrittsanzeige::zeige(std::int64_t geladen, std::int64_t gesamt) {
  const auto jetzt = uhr_();
  durchsatz_.Melde(jetzt, geladen);
  const int prozent = gesamt > 0 ? static_cast<int>(geladen * 100 / gesamt) : 100;
  // A new per cent, the end, or time for a fresh rate.
  if (prozent == prozent_ && geladen != gesamt && jetzt - gezeichnet_ < ZeichenAbstand) return;
  prozent_ = prozent;
  gezeichnet_ = jetzt;
  std::string mengen = format("%s von %s", GroesseText(geladen), GroesseText(gesamt));
  if (const auto rate = durchsatz_.Rate()) mengen += format(", %s/s", GroesseText(*rate));
  if (const auto rest = durchsatz_.RestSekunden(gesamt); rest && geladen < gesamt)
    mengen += ", " + RestText(*rest);
  zeichne(format("%s: %d %% (%s)", was_, prozent, mengen));
}

void Fortschrittsanzeige::zeichne(const std::string& text) {
  // Blanks, not a terminal's erase sequence, cover a longer line drawn before:
  // every terminal and every Windows console understands them.
  const std::size_t rest = breite_ > text.size() ? breite_ - text.size() : 0;
  ziel_ << '\r' << text << std::string(rest, ' ') << std::flush;
  breite_ = text.size() + rest;
}

}  // namespace kelvora::kern
