// A Linux program's machine, version and record, read from its ELF file.
#pragma once

#include "kern/grundlagen/fehler.hpp"
#include "patcher_version.hpp"
#include "programmdatei.hpp"

namespace kelvora::release {

// What the ELF file (it begins with "\x7f" "ELF") says about itself.
kern::Resultat<Programmangaben> liesLinuxProgramm(Programmdatei& datei);

}  // namespace kelvora::release
