/*
 * Validates RFC 3339 timestamps strictly and formats the current UTC time as one. istRfc3339 moves
 * a single position through the text. ziffern reads a fixed number of digits and zeichen consumes
 * one expected character; each call both checks and advances, so the order of calls follows the
 * timestamp's layout. Day limits come from tageImMonat, which knows leap years.
 */
#include "kern/zeit.hpp"

#include <ctime>

namespace kelvora::kern {

namespace {

// Reads exactly `stellen` digits at `pos` and moves past them; -1 if not digits.
int ziffern(std::string_view t, std::size_t& pos, std::size_t stellen) {
  // Too short a remainder gives -1 and leaves pos unmoved, so callers only need to test for a
  // negative value.
  if (pos + stellen > t.size()) return -1;
  int wert = 0;
  for (std::size_t i = 0; i < stellen; ++i) {
    const char c = t[pos + i];
    if (c < '0' || c > '9') return -1;
    wert = wert * 10 + (c - '0');
  }
  pos += stellen;
  return wert;
}

bool zeichen(std::string_view t, std::size_t& pos, char c) {
  if (pos >= t.size() || t[pos] != c) return false;
  ++pos;
  return true;
}

int tageImMonat(int jahr, int monat) {
  static constexpr int tage[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  const bool schalt = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
  // monat must already be 1 to 12; istRfc3339 checks that before calling.
  return monat == 2 && schalt ? 29 : tage[monat - 1];
}

}  // namespace

bool istRfc3339(std::string_view t) {
  std::size_t pos = 0;
  const int jahr = ziffern(t, pos, 4);
  if (jahr < 0 || !zeichen(t, pos, '-')) return false;
  const int monat = ziffern(t, pos, 2);
  if (monat < 1 || monat > 12 || !zeichen(t, pos, '-')) return false;
  const int tag = ziffern(t, pos, 2);
  // "2023-02-29" fails because February 2023 has 28 days; "2024-02-29" passes.
  if (tag < 1 || tag > tageImMonat(jahr, monat) || !zeichen(t, pos, 'T')) return false;
  const int stunde = ziffern(t, pos, 2);
  if (stunde < 0 || stunde > 23 || !zeichen(t, pos, ':')) return false;
  const int minute = ziffern(t, pos, 2);
  if (minute < 0 || minute > 59 || !zeichen(t, pos, ':')) return false;
  const int sekunde = ziffern(t, pos, 2);
  // A leap second ":60" is rejected.
  if (sekunde < 0 || sekunde > 59) return false;
  // Any number of fraction digits is accepted, but at least one must follow the dot.
  if (zeichen(t, pos, '.')) {
    const std::size_t anfang = pos;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;
    if (pos == anfang) return false;
  }
  // Z must end the text: "…Z " with a trailing space fails.
  if (zeichen(t, pos, 'Z')) return pos == t.size();
  if (pos >= t.size() || (t[pos] != '+' && t[pos] != '-')) return false;
  ++pos;
  const int versatzStunden = ziffern(t, pos, 2);
  if (versatzStunden < 0 || versatzStunden > 23 || !zeichen(t, pos, ':')) return false;
  const int versatzMinuten = ziffern(t, pos, 2);
  // "+05:30" passes; "+0530" already failed at the missing colon.
  return versatzMinuten >= 0 && versatzMinuten <= 59 && pos == t.size();
}

std::string jetztRfc3339() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&jetzt, &utc);
  char puffer[32];
  // "YYYY-MM-DDTHH:MM:SSZ" is 20 characters plus the terminator, well inside 32 for four-digit
  // years.
  std::strftime(puffer, sizeof puffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return puffer;
}

}  // namespace kelvora::kern
