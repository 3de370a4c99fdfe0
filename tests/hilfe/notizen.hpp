// The notes a patcher build writes about itself (its version, and the record
// of its manifest address and keys), as bytes for fixtures of program files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::test {

inline constexpr std::uint32_t VersionsnotizTyp = 1;
inline constexpr std::uint32_t EintragsnotizTyp = 2;

// One note named "Kelvora" of `typ` with `text`, little-endian, each part
// aligned to four bytes.
std::string notiz(std::uint32_t typ, std::string_view text);
// The version note for `version`.
std::string versionsnotiz(std::string_view version);
// The record note: manifest address, main key and reserve key, each ending in a zero byte.
std::string eintragsnotiz(std::string_view adresse, std::string_view haupt, std::string_view reserve);

}  // namespace kelvora::test
