// Expected checksums for fixtures, computed in one piece.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::test {

// SHA-256 of `daten` as 64 lower-case hex digits.
std::string sha256Hex(std::string_view daten);

}  // namespace kelvora::test
