// Minimal ELF files as the release tool reads them: a header naming the
// machine and one note section with the notes a patcher build writes. They do
// not run; they stand for a build for another machine, or for a file crafted
// to make a careless reader slow.
#pragma once

#include <cstdint>
#include <string>

namespace kelvora::test {

inline constexpr std::uint16_t EmX8664 = 62;
inline constexpr std::uint16_t EmAarch64 = 183;

// A 64-bit little-endian ELF file for `maschine` whose one note section holds `notizen`.
std::string elfProgramm(std::uint16_t maschine, const std::string& notizen);
// About 4 MiB: 65535 section headers that all name the same 64 KiB of notes,
// none of them the build's, so a reader that reads each section whole reads
// 4 GiB.
std::string elfMitUeberlappendenNotizen();

}  // namespace kelvora::test
