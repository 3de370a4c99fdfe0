/*
 * Decodes one UTF-8 sequence at a time, maps five control characters to their short backslash
 * escapes, and appends numbers as zero-padded hex.
 */
#include "kern/grundlagen/utf8.hpp"

namespace kelvora::kern {

Codepunkt dekodiereUtf8(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return {c, 1};
  std::size_t laenge;
  std::int32_t wert;
  std::int32_t minimum;
  // Lead bytes C0, C1 and F5 to FF fall to the invalid branch, since C0 and C1 could only start
  // overlong forms. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, consuming two
  // bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    laenge = 2, wert = c & 0x1F, minimum = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    laenge = 3, wert = c & 0x0F, minimum = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    laenge = 4, wert = c & 0x07, minimum = 0x10000;
  } else {
    return {-1, 1};
  }
  if (i + laenge > s.size()) return {-1, 1};
  for (std::size_t k = 1; k < laenge; ++k) {
    if ((b(k) & 0xC0) != 0x80) return {-1, 1};
    wert = (wert << 6) | (b(k) & 0x3F);
  }
  if (wert < minimum || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF)) return {-1, 1};
  return {wert, laenge};
}

std::string_view kurzesEscape(std::int32_t r) {
  switch (r) {
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return {};
  }
}

void haengeHexAn(std::string& aus, std::uint64_t wert, int stellen, bool gross) {
  const char* ziffern = gross ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string teil;
  do {
    teil.insert(teil.begin(), ziffern[wert & 0xF]);
    wert >>= 4;
  } while (wert != 0);
  while (static_cast<int>(teil.size()) < stellen) teil.insert(teil.begin(), '0');
  aus += teil;
}

}  // namespace kelvora::kern
