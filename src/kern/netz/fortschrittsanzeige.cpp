#include "kern/netz/fortschrittsanzeige.hpp"

#include <iostream>

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

namespace {

// Often enough for a rate to feel live, rarely enough not to flood a terminal.
constexpr std::chrono::milliseconds ZeichenAbstand{250};

}  // namespace

std::string groesseText(std::int64_t bytes) {
  if (bytes < 1024) return format("%d Bytes", bytes);
  constexpr const char* einheiten[] = {"KiB", "MiB", "GiB", "TiB"};
  std::int64_t einheit = 1024;
  std::size_t i = 0;
  while (i + 1 < std::size(einheiten) && bytes >= einheit * 1024) {
    einheit *= 1024;
    ++i;
  }
  const std::int64_t zehntel = bytes * 10 / einheit;
  return format("%d,%d %s", zehntel / 10, zehntel % 10, einheiten[i]);
}

Fortschrittsanzeige::Fortschrittsanzeige(std::ostream& ziel, bool terminal, std::string_view was, Uhr uhr)
    : ziel_(ziel), terminal_(terminal), was_(was), uhr_(std::move(uhr)), beginn_(uhr_()) {}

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
  const int prozent = gesamt > 0 ? static_cast<int>(geladen * 100 / gesamt) : 100;
  // A new per cent, the end, or time for a fresh rate.
  if (prozent == prozent_ && geladen != gesamt && jetzt - gezeichnet_ < ZeichenAbstand) return;
  prozent_ = prozent;
  gezeichnet_ = jetzt;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(jetzt - beginn_).count();
  const std::int64_t rate = ms > 0 ? geladen * 1000 / ms : geladen;
  zeichne(format("%s: %d %% (%s von %s, %s/s)", was_, prozent, groesseText(geladen), groesseText(gesamt),
                 groesseText(rate)));
}

void Fortschrittsanzeige::zeichne(const std::string& text) {
  // Blanks, not a terminal's erase sequence, cover a longer line drawn before:
  // every terminal and every Windows console understands them.
  const std::size_t rest = breite_ > text.size() ? breite_ - text.size() : 0;
  ziel_ << '\r' << text << std::string(rest, ' ') << std::flush;
  breite_ = text.size() + rest;
}

}  // namespace kelvora::kern
