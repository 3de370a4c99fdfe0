/*
 * Turns the arguments of format and fehler, already reduced to Wert records, into text at run
 * time, and supplies Go-style quoting and duration texts. formatiere walks the pattern once: for
 * each verb it reads flags and a width, takes the next Wert in order, renders it by its kind and
 * pads it through polstere, which counts width in code points. It indexes werte without bounds
 * checks, so a pattern must first pass Muster's compile-time checks. wIndex repeats the same verb
 * scan to tell fehler which argument %w names.
 */
#include "kern/grundlagen/format.hpp"

#include <cstdio>

#include "kern/grundlagen/druckbar.hpp"
#include "kern/grundlagen/utf8.hpp"

namespace kelvora::kern {

namespace {

// Go's fmtFrac: the fraction digits of v below 10^prec, trailing zeros dropped.
std::string bruchteil(std::uint64_t& v, int prec) {
  // Peels the prec lowest decimal digits off v, least significant first, and skips zeros until the
  // first nonzero one, so trailing zeros vanish; v keeps the whole part for the caller. Example:
  // v=1500, prec=3 gives ".5" and leaves v=1.
  std::string ziffern;
  bool druck = false;
  for (int i = 0; i < prec; ++i) {
    const auto ziffer = v % 10;
    druck = druck || ziffer != 0;
    if (druck) ziffern.insert(ziffern.begin(), static_cast<char>('0' + ziffer));
    v /= 10;
  }
  return druck ? "." + ziffern : std::string();
}

// A negative magnitude is taken as -(zahl+1)+1, so INT64_MIN becomes 2^63 without signed overflow;
// unsigned arguments were stored as int64, and the cast back restores them.
std::string ganzText(std::int64_t zahl, bool vorzeichenlos, int basis, bool gross) {
  std::string aus;
  std::uint64_t betrag;
  if (vorzeichenlos) {
    betrag = static_cast<std::uint64_t>(zahl);
  } else if (zahl < 0) {
    aus = "-";
    betrag = static_cast<std::uint64_t>(-(zahl + 1)) + 1;
  } else {
    betrag = static_cast<std::uint64_t>(zahl);
  }
  if (basis == 16) {
    haengeHexAn(aus, betrag, 1, gross);
  } else {
    aus += std::to_string(betrag);
  }
  return aus;
}

// Zero padding goes between the sign and the digits: "-42" at width 5 becomes "-0042". Text as
// wide as breite or wider is never cut.
void polstere(std::string& aus, std::string_view text, std::size_t breite, bool links, bool nullen) {
  const std::size_t laenge = codepunkte(text);
  const std::size_t fehlt = breite > laenge ? breite - laenge : 0;
  if (links) {
    aus += text;
    aus.append(fehlt, ' ');
  } else if (nullen && fehlt > 0) {
    std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    aus += text.substr(0, start);
    aus.append(fehlt, '0');
    aus += text.substr(start);
  } else {
    aus.append(fehlt, ' ');
    aus += text;
  }
}

}  // namespace

std::size_t codepunkte(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) i += dekodiereUtf8(s, i).Laenge;
  return n;
}

// The order of the tests matters: an invalid byte is escaped as \x of the raw byte first, and
// quote and backslash come before the printable test because both are printable.
std::string quote(std::string_view s) {
  std::string aus = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto [r, laenge] = dekodiereUtf8(s, i);
    if (r < 0) {
      aus += "\\x";
      haengeHexAn(aus, static_cast<unsigned char>(s[i]), 2);
    } else if (r == '"' || r == '\\') {
      aus += '\\';
      aus += static_cast<char>(r);
    } else if (druckbar(static_cast<char32_t>(r))) {
      aus += s.substr(i, laenge);
    } else if (auto kurz = kurzesEscape(r); !kurz.empty()) {
      aus += kurz;
    } else if (r == '\a') {
      aus += "\\a";
    } else if (r == '\v') {
      aus += "\\v";
    } else if (r < ' ' || r == 0x7F) {
      aus += "\\x";
      haengeHexAn(aus, static_cast<std::uint64_t>(r), 2);
    } else if (r < 0x10000) {
      aus += "\\u";
      haengeHexAn(aus, static_cast<std::uint64_t>(r), 4);
    } else {
      aus += "\\U";
      haengeHexAn(aus, static_cast<std::uint64_t>(r), 8);
    }
    i += laenge;
  }
  aus += '"';
  return aus;
}

std::string anzeigbar(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto [r, laenge] = dekodiereUtf8(s, i);
    // One invalid byte or non-printable code point quotes the whole string; otherwise it comes
    // back without quotes.
    if (r < 0 || !druckbar(static_cast<char32_t>(r))) return quote(s);
    i += laenge;
  }
  return std::string(s);
}

std::string dauerText(std::chrono::nanoseconds d) {
  const std::int64_t ns = d.count();
  if (ns == 0) return "0s";
  const bool negativ = ns < 0;
  std::uint64_t u = negativ ? static_cast<std::uint64_t>(-(ns + 1)) + 1 : static_cast<std::uint64_t>(ns);
  std::string aus;
  // Below one second the unit follows the size, and bruchteil splits off the fraction: 1,500,000
  // ns gives "1.5ms". From one second on, bruchteil leaves whole seconds, which split into
  // seconds, minutes and uncapped hours: 90 s gives "1m30s" and 3600 s gives "1h0m0s".
  if (u < 1'000'000'000) {
    int prec;
    const char* einheit;
    if (u < 1'000) {
      prec = 0, einheit = "ns";
    } else if (u < 1'000'000) {
      prec = 3, einheit = "µs";
    } else {
      prec = 6, einheit = "ms";
    }
    std::string rest = bruchteil(u, prec);
    aus = std::to_string(u) + rest + einheit;
  } else {
    std::string rest = bruchteil(u, 9);
    aus = std::to_string(u % 60) + rest + "s";
    u /= 60;
    if (u > 0) {
      aus = std::to_string(u % 60) + "m" + aus;
      u /= 60;
      if (u > 0) aus = std::to_string(u) + "h" + aus;
    }
  }
  return negativ ? "-" + aus : aus;
}

namespace format_detail {

void ungueltigesMuster(const char*) {}

// Counts verbs the way Muster does and skips %%, so the result is an argument index: "%s: %w"
// gives 1.
int wIndex(std::string_view muster) {
  int index = 0;
  for (std::size_t i = 0; i < muster.size(); ++i) {
    if (muster[i] != '%') continue;
    ++i;
    while (i < muster.size() && (muster[i] == '-' || muster[i] == '0' || muster[i] == '+' ||
                                 (muster[i] >= '0' && muster[i] <= '9'))) {
      ++i;
    }
    if (i >= muster.size() || muster[i] == '%') continue;
    if (muster[i] == 'w') return index;
    ++index;
  }
  return -1;
}

std::string formatiere(std::string_view muster, std::span<const Wert> werte) {
  std::string aus;
  aus.reserve(muster.size() + 32);
  std::size_t naechstes = 0;
  for (std::size_t i = 0; i < muster.size(); ++i) {
    const char c = muster[i];
    if (c != '%') {
      aus += c;
      continue;
    }
    ++i;
    bool links = false, nullen = false, plus = false;
    for (; i < muster.size(); ++i) {
      if (muster[i] == '-') {
        links = true;
      } else if (muster[i] == '0') {
        nullen = true;
      } else if (muster[i] == '+') {
        plus = true;
      } else {
        break;
      }
    }
    std::size_t breite = 0;
    while (i < muster.size() && muster[i] >= '0' && muster[i] <= '9')
      breite = breite * 10 + (muster[i++] - '0');
    // A pattern that ends inside a verb stops the output here.
    if (i >= muster.size()) break;
    const char verb = muster[i];
    if (verb == '%') {
      aus += '%';
      continue;
    }
    const Wert& w = werte[naechstes++];
    std::string text;
    switch (w.Art) {
      case Art::Text:
        text = verb == 'q' ? quote(w.Text) : std::string(w.Text);
        break;
      case Art::Wahrheit:
        text = std::string(w.Text);
        break;
      case Art::Fehler: {
        // A null pointer or a Fehler that tests false prints as "<nil>".
        const std::string& t = (w.Fehler != nullptr && *w.Fehler) ? w.Fehler->text() : std::string("<nil>");
        text = verb == 'q' ? quote(t) : t;
        // A cause that ends its own sentence gets no second full stop from the pattern.
        if (verb != 'q' && text.ends_with('.') && !text.ends_with("..") && i + 1 < muster.size() &&
            muster[i + 1] == '.') {
          // Example: "read: %w." with the cause "disk full." gives "read: disk full."; a cause
          // ending in ".." keeps the pattern's full stop.
          ++i;
        }
        break;
      }
      case Art::Dauer:
        text = dauerText(w.Dauer);
        break;
      case Art::Ganzzahl:
        text = ganzText(w.Zahl, w.Vorzeichenlos, (verb == 'x' || verb == 'X') ? 16 : 10, verb == 'X');
        if (plus && text[0] != '-') text.insert(text.begin(), '+');
        break;
    }
    // Zero padding applies only to integers and only without "-", which wins.
    polstere(aus, text, breite, links, nullen && !links && w.Art == Art::Ganzzahl);
  }
  return aus;
}

}  // namespace format_detail

}  // namespace kelvora::kern
