// A Linux program's version, read from the ELF note its build writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"
#include "patcher_version.hpp"
#include "programmdatei.hpp"

namespace kelvora::release {

// Name and type of the note the Linux build writes (cmake/versionsnotiz.cpp.in).
inline constexpr std::string_view VersionsnotizName = "Kelvora";
inline constexpr std::uint32_t VersionsnotizTyp = 1;

// The version note of a Linux program (the file begins with "\x7f" "ELF").
kern::Resultat<Programmangaben> liesLinuxProgramm(Programmdatei& datei);

}  // namespace kelvora::release
