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

struct WindowsAngaben {
  std::string version = "1.2.0";
  std::uint16_t maschine = PeX8664;
  // The bytes of the section .kelvora (hilfe/notizen.hpp); none when empty.
  std::string eintrag;
  // A certificate directory that points past the end of the file, as if a
  // signature had been cut off.
  bool zertifikatInsLeere = false;
};

std::string windowsProgramm(const WindowsAngaben& a);

}  // namespace kelvora::test
