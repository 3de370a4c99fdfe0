// Lower-casing on Linux: the C library's tables for C.UTF-8.
#include <locale.h>
#include <wctype.h>

#include "kern/grundlagen/utf8.hpp"
#include "kern/system/kleinschrift.hpp"

namespace kelvora::kern {

std::u32string kleinschrift(std::string_view text) {
  // The locale is created once, on the first call, and shared by later calls.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::u32string aus;
  for (std::size_t i = 0; i < text.size();) {
    const Codepunkt c = dekodiereUtf8(text, i);
    // An invalid sequence (negative Wert) is lower-cased as U+FFFD, and decoding moves on by its
    // Laenge.
    const wint_t zeichen = c.Wert < 0 ? 0xFFFD : static_cast<wint_t>(c.Wert);
    aus += static_cast<char32_t>(towlower_l(zeichen, unicode));
    i += c.Laenge;
  }
  return aus;
}

}  // namespace kelvora::kern
