/*
 * Parses and formats RFC 3339 timestamps as seconds and nanoseconds since the Unix epoch.
 * liesRfc3339 walks the text with a position that ziffern and zeichen advance only on success, and
 * checks each field's range. It then turns the date into days with tageSeitEpoche and subtracts
 * the offset. Formatting goes the other way through the standard library's calendar and always
 * prints UTC with whole seconds.
 */
#include "kern/grundlagen/zeit.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace kelvora::kern {

namespace {

// Reads exactly `stellen` digits at `pos` and moves past them; -1 if not digits.
int ziffern(std::string_view t, std::size_t& pos, std::size_t stellen) {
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
  // Example: 2000 and 2024 are leap years; 1900 is not.
  const bool schalt = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
  return monat == 2 && schalt ? 29 : tage[monat - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t tageSeitEpoche(int jahr, int monat, int tag) {
  // The year is counted from March, so the leap day falls at its end, and January and February
  // belong to the year before. Example: 1970-01-01 gives j 1969, era 4, year of era 369, day of
  // year 306 and day of era 135080, and 4 × 146097 + 135080 − 719468 = 0.
  const std::int64_t j = monat <= 2 ? jahr - 1 : jahr;
  // Floor division is needed because 0000-01 or 0000-02 makes j equal −1.
  const std::int64_t aera = (j >= 0 ? j : j - 399) / 400;
  const std::int64_t jahrDerAera = j - aera * 400;
  const std::int64_t tagDesJahres = (153 * (monat + (monat > 2 ? -3 : 9)) + 2) / 5 + tag - 1;
  const std::int64_t tagDerAera = jahrDerAera * 365 + jahrDerAera / 4 - jahrDerAera / 100 + tagDesJahres;
  return aera * 146097 + tagDerAera - 719468;
}

}  // namespace

std::optional<Zeitpunkt> liesRfc3339(std::string_view t) {
  std::size_t pos = 0;
  const int jahr = ziffern(t, pos, 4);
  if (jahr < 0 || !zeichen(t, pos, '-')) return std::nullopt;
  const int monat = ziffern(t, pos, 2);
  if (monat < 1 || monat > 12 || !zeichen(t, pos, '-')) return std::nullopt;
  const int tag = ziffern(t, pos, 2);
  if (tag < 1 || tag > tageImMonat(jahr, monat) || !zeichen(t, pos, 'T')) return std::nullopt;
  const int stunde = ziffern(t, pos, 2);
  if (stunde < 0 || stunde > 23 || !zeichen(t, pos, ':')) return std::nullopt;
  const int minute = ziffern(t, pos, 2);
  if (minute < 0 || minute > 59 || !zeichen(t, pos, ':')) return std::nullopt;
  const int sekunde = ziffern(t, pos, 2);
  // Second 60 is rejected, so a leap second does not parse.
  if (sekunde < 0 || sekunde > 59) return std::nullopt;
  std::int32_t nanos = 0;
  if (zeichen(t, pos, '.')) {
    const std::size_t anfang = pos;
    for (; pos < t.size() && t[pos] >= '0' && t[pos] <= '9'; ++pos) {
      // Digits past the ninth are below a nanosecond and only validated.
      if (pos - anfang < 9) nanos = nanos * 10 + (t[pos] - '0');
    }
    if (pos == anfang) return std::nullopt;
    // Scales the kept digits to nanoseconds: ".5" gives 500000000, and ".123456789012" keeps
    // 123456789.
    for (std::size_t stellen = pos - anfang; stellen < 9; ++stellen) nanos *= 10;
  }
  std::int64_t versatz = 0;
  if (!zeichen(t, pos, 'Z')) {
    if (pos >= t.size() || (t[pos] != '+' && t[pos] != '-')) return std::nullopt;
    const int vorzeichen = t[pos] == '+' ? 1 : -1;
    ++pos;
    const int versatzStunden = ziffern(t, pos, 2);
    if (versatzStunden < 0 || versatzStunden > 23 || !zeichen(t, pos, ':')) return std::nullopt;
    const int versatzMinuten = ziffern(t, pos, 2);
    if (versatzMinuten < 0 || versatzMinuten > 59) return std::nullopt;
    // The offset is subtracted, so 12:00:00+02:00 names the instant 10:00:00Z.
    versatz = vorzeichen * (versatzStunden * 3600 + versatzMinuten * 60);
  }
  // Trailing text makes the timestamp invalid, as does a lower-case "t" or "z" earlier in it.
  if (pos != t.size()) return std::nullopt;
  const std::int64_t sekunden =
      tageSeitEpoche(jahr, monat, tag) * 86400 + stunde * 3600 + minute * 60 + sekunde - versatz;
  return Zeitpunkt{sekunden, nanos};
}

bool istRfc3339(std::string_view t) { return liesRfc3339(t).has_value(); }

Zeitpunkt jetzt() {
  using namespace std::chrono;
  const auto seit = system_clock::now().time_since_epoch();
  // Flooring keeps the nanoseconds between 0 and 999999999, even before 1970.
  const auto sekunden = floor<seconds>(seit);
  return {sekunden.count(), static_cast<std::int32_t>(duration_cast<nanoseconds>(seit - sekunden).count())};
}

std::string rfc3339(Zeitpunkt t) {
  // The calendar in the standard library: no C time functions, which differ by system.
  using namespace std::chrono;
  const sys_seconds zeit{seconds(t.Sekunden)};
  // Flooring to days also handles negative seconds, which puts the time of day between 0 and 86399
  // s.
  const auto tag = floor<days>(zeit);
  const year_month_day datum(tag);
  const hh_mm_ss uhrzeit(zeit - tag);
  char puffer[32];
  std::snprintf(puffer, sizeof puffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(datum.year()),
                static_cast<unsigned>(datum.month()), static_cast<unsigned>(datum.day()),
                static_cast<int>(uhrzeit.hours().count()), static_cast<int>(uhrzeit.minutes().count()),
                static_cast<int>(uhrzeit.seconds().count()));
  return puffer;
}

std::string jetztRfc3339() { return rfc3339(jetzt()); }

}  // namespace kelvora::kern
