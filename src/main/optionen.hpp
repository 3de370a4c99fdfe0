// The patcher's command line: the options, the cheap pre-scan that picks
// console or window before anything else happens, and the full parse with
// its checks.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"
#include "kern/laeufe/laufparameter.hpp"

namespace kelvora {

struct Optionen {
  bool Konsole = false;
  bool Rueckgaengig = false;
  bool Spielen = false;
  bool Version = false;
  bool SelbstUpdate = false;
  // Set by the patcher on the new version it starts after a self-update.
  bool NachSelbstUpdate = false;
  // What every run of the process works on; after liesOptionen its folder is
  // absolute and cleaned and its settings path is set.
  kern::Laufparameter Lauf;
};

// Parses and checks `args`. The parser's own messages and its usage listing go
// to `fehlerAusgabe`.
kern::Resultat<Optionen> liesOptionen(const std::vector<std::string>& args, std::ostream& fehlerAusgabe);

// True when one of the switches `namen` is set on. Mirrors the parser's rules
// only as far as needed to choose the mode, so it never fails.
bool schalterGesetzt(const std::vector<std::string>& args, std::initializer_list<std::string_view> namen);

inline bool versionGewuenscht(const std::vector<std::string>& args) {
  return schalterGesetzt(args, {"version"});
}
inline bool konsoleGewuenscht(const std::vector<std::string>& args) {
  return schalterGesetzt(args, {"konsole", "version"});
}

}  // namespace kelvora
