// A Windows program's version record and whether it is signed.
#pragma once

#include "kern/grundlagen/fehler.hpp"
#include "patcher_version.hpp"
#include "programmdatei.hpp"

namespace kelvora::release {

// Version record and signature of a Windows program (the file begins with "MZ").
kern::Resultat<Programmangaben> liesWindowsProgramm(Programmdatei& datei);

}  // namespace kelvora::release
