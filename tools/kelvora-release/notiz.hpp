// The notes the patcher build writes about itself: ELF-style records (name
// size, text size, type, name, text, each aligned to four bytes), in an ELF
// note section on Linux and in a section of their own in a Windows program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::release {

// The name every note of the build carries, and the types of its notes: the
// version (cmake/versionsnotiz.cpp.in) and the record of manifest address and
// keys (cmake/baukonstanten.cpp.in).
inline constexpr std::string_view NotizName = "Kelvora";
inline constexpr std::uint32_t VersionsnotizTyp = 1;
inline constexpr std::uint32_t EintragsnotizTyp = 2;

// The text of the first note named NotizName of type `typ` in `d`, the
// notes of one section; nullopt when there is none. Reads each byte at most
// once; a note that runs past the end ends the search.
std::optional<std::string> findeNotiz(const std::string& d, bool grossEndian, std::uint32_t typ);

}  // namespace kelvora::release
