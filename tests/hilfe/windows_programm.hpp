// A minimal Windows program file (PE32+) as the release tool reads it: a COFF
// header naming the machine, one resource section with a version record, and
// when asked a section .kelvora with the record of manifest address and keys
// as the build writes it. It does not run; it stands for what the Windows
// build's resources and notes produce, so the Linux tests read the same
// structures the real executable carries. osslsigncode signs it as it signs
// the real one (hilfe/codesignatur.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::test {

inline constexpr std::uint16_t PeX8664 = 0x8664;
inline constexpr std::uint16_t PeArm64 = 0xaa64;
inline constexpr std::uint16_t PeI386 = 0x14c;

// Where the certificate directory points: nowhere (unsigned, as built), or
// past the end of the file, as if a signature had been cut off.
enum class Zertifikatsverweis { Keiner, InsLeere };

// The bytes of such a file for `maschine` whose version record names
// `version`, with the bytes of the section .kelvora (hilfe/notizen.hpp) when
// `eintrag` is not empty.
std::string windowsProgramm(std::string_view version, std::uint16_t maschine = PeX8664,
                            std::string_view eintrag = {},
                            Zertifikatsverweis verweis = Zertifikatsverweis::Keiner);

}  // namespace kelvora::test
