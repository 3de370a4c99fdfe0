// Go-style format strings for the system's message texts.
//
// Verbs: %s %d %v %q %w %x %X %t %%, with the flags "-" and "0" and a width
// counted in code points. %w prints an error's text and keeps the error
// findable as the cause of the result of `fehler(...)`. The pattern is checked
// against its arguments at compile time: argument count, a verb that does not
// fit its argument, and more than one %w are all compile errors.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

namespace format_detail {

enum class Art : std::uint8_t { Text, Ganzzahl, Fehler, Dauer, Wahrheit };

template <class T>
inline constexpr bool IstDauer = false;
template <class R, class P>
inline constexpr bool IstDauer<std::chrono::duration<R, P>> = true;

template <class T>
consteval Art artVon() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return Art::Wahrheit;
  } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, char>) {
    return Art::Ganzzahl;
  } else if constexpr (std::is_same_v<U, kern::Fehler> || std::is_same_v<U, Sentinel>) {
    return Art::Fehler;
  } else if constexpr (IstDauer<U>) {
    return Art::Dauer;
  } else {
    static_assert(std::is_convertible_v<const U&, std::string_view>, "argument kind not supported by format");
    return Art::Text;
  }
}

// Called only from consteval code: reaching it makes the pattern a compile error.
void ungueltigesMuster(const char* grund);

consteval bool passt(char verb, Art art) {
  switch (verb) {
    case 'v':
      return true;
    case 's':
      return art == Art::Text || art == Art::Fehler || art == Art::Dauer;
    case 'q':
      return art == Art::Text || art == Art::Fehler;
    case 'd':
    case 'x':
    case 'X':
      return art == Art::Ganzzahl;
    case 'w':
      return art == Art::Fehler;
    case 't':
      return art == Art::Wahrheit;
    default:
      return false;
  }
}

// One converted argument, as the runtime formatter sees it.
struct Wert {
  format_detail::Art Art = format_detail::Art::Text;
  std::string_view Text;
  std::int64_t Zahl = 0;
  bool Vorzeichenlos = false;
  const kern::Fehler* Fehler = nullptr;
  std::chrono::nanoseconds Dauer{};
};

template <class T>
Wert wertVon(const T& a) {
  constexpr Art art = artVon<T>();
  Wert w;
  w.Art = art;
  if constexpr (art == Art::Wahrheit) {
    w.Text = a ? "true" : "false";
  } else if constexpr (art == Art::Ganzzahl) {
    w.Zahl = static_cast<std::int64_t>(a);
    w.Vorzeichenlos = std::is_unsigned_v<T>;
  } else if constexpr (art == Art::Dauer) {
    w.Dauer = std::chrono::duration_cast<std::chrono::nanoseconds>(a);
  } else if constexpr (art == Art::Text) {
    w.Text = std::string_view(a);
  }
  // Errors are filled in by the caller, who owns the Fehler.
  return w;
}

std::string formatiere(std::string_view muster, std::span<const Wert> werte);
// Index of the %w argument, or -1.
int wIndex(std::string_view muster);

}  // namespace format_detail

template <class... Args>
struct Muster {
  std::string_view Text;

  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  consteval Muster(const S& s) : Text(s) {  // NOLINT(google-explicit-constructor)
    using format_detail::Art;
    constexpr Art arten[] = {format_detail::artVon<Args>()..., Art::Text};
    std::size_t naechstes = 0;
    int ws = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
      if (Text[i] != '%') continue;
      ++i;
      while (i < Text.size() && (Text[i] == '-' || Text[i] == '0' || Text[i] == '+')) ++i;
      while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i;
      if (i >= Text.size()) format_detail::ungueltigesMuster("pattern ends inside a verb");
      if (Text[i] == '%') continue;
      if (naechstes >= sizeof...(Args)) format_detail::ungueltigesMuster("more verbs than arguments");
      if (!format_detail::passt(Text[i], arten[naechstes])) {
        format_detail::ungueltigesMuster("verb does not fit its argument");
      }
      if (Text[i] == 'w' && ++ws > 1) format_detail::ungueltigesMuster("more than one %w");
      ++naechstes;
    }
    if (naechstes != sizeof...(Args)) format_detail::ungueltigesMuster("more arguments than verbs");
  }
};

namespace format_detail {
template <class T>
const kern::Fehler* alsFehler(const T& a, kern::Fehler& ablage) {
  if constexpr (std::is_same_v<std::remove_cvref_t<T>, kern::Fehler>) {
    return &a;
  } else {
    ablage = kern::Fehler(a);
    return &ablage;
  }
}

template <class... Args>
std::string formatiereMit(std::string_view muster, const Args&... args) {
  kern::Fehler ablagen[sizeof...(Args) + 1];
  Wert werte[sizeof...(Args) + 1];
  std::size_t i = 0;
  [[maybe_unused]] auto fuelle = [&](const auto& a) {
    werte[i] = wertVon(a);
    if constexpr (artVon<decltype(a)>() == Art::Fehler) werte[i].Fehler = alsFehler(a, ablagen[i]);
    ++i;
  };
  (fuelle(args), ...);
  return formatiere(muster, std::span<const Wert>(werte, sizeof...(Args)));
}

template <std::size_t N, class... Args>
kern::Fehler ntesFehler(int n, const Args&... args) {
  kern::Fehler ergebnis;
  int i = 0;
  [[maybe_unused]] auto pruefe = [&](const auto& a) {
    if constexpr (artVon<decltype(a)>() == Art::Fehler) {
      if (i == n) ergebnis = kern::Fehler(a);
    }
    ++i;
  };
  (pruefe(args), ...);
  return ergebnis;
}
}  // namespace format_detail

// The formatted text.
template <class... Args>
std::string format(Muster<std::type_identity_t<Args>...> muster, const Args&... args) {
  return format_detail::formatiereMit(muster.Text, args...);
}

// An error with the formatted text; with %w it wraps that argument.
template <class... Args>
Fehler fehler(Muster<std::type_identity_t<Args>...> muster, const Args&... args) {
  std::string text = format_detail::formatiereMit(muster.Text, args...);
  int w = format_detail::wIndex(muster.Text);
  if (w < 0) return Fehler::neu(std::move(text));
  return Fehler::umhuellt(std::move(text), format_detail::ntesFehler<0>(w, args...));
}

// Go's strconv.Quote: double quotes, backslash escapes for quotes, backslashes,
// control characters, non-printable code points and invalid UTF-8 bytes.
std::string quote(std::string_view s);
// Text from outside (a server's answer, a path) as it may be shown: unchanged
// when every code point is printable, else quoted, so no escape sequence of a
// server or a file name reaches a terminal.
std::string anzeigbar(std::string_view s);
// Go's Duration.String: "1h0m0s", "1m30s", "1.5s", "500ms", "0s".
std::string dauerText(std::chrono::nanoseconds d);
// Number of code points, counting each invalid UTF-8 byte as one.
std::size_t codepunkte(std::string_view s);

}  // namespace kelvora::kern
