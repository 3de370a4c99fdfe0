// UTF-8 decoding with Go's rules, and the pieces of backslash escapes that Go's
// quoting and JSON share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::kern {

struct Codepunkt {
  std::int32_t Wert;   // -1 for an invalid sequence
  std::size_t Laenge;  // bytes consumed; an invalid sequence consumes one
};

// Decodes the sequence at `s[i]` (i < s.size()). Overlong forms, surrogates
// and values above U+10FFFF are invalid.
Codepunkt dekodiereUtf8(std::string_view s, std::size_t i);

// "\b", "\f", "\n", "\r" or "\t" written with a backslash for those control
// characters; empty for every other code point.
std::string_view kurzesEscape(std::int32_t r);

// Appends `wert` in hexadecimal, padded with zeros to at least `stellen` digits.
void haengeHexAn(std::string& aus, std::uint64_t wert, int stellen, bool gross = false);

}  // namespace kelvora::kern
