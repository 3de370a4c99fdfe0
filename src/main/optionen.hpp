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

namespace kelvora {

struct Optionen {
  bool Konsole = false;
  bool NurPruefen = false;
  bool Rueckgaengig = false;
  bool Spielen = false;
  // Empty when not given; after liesOptionen an absolute, cleaned path.
  std::string Ordner;
  std::string ManifestURL;
  // After liesOptionen never empty.
  std::string KonfigPfad;
  bool Version = false;
  bool SelbstUpdate = false;
  // Set by the patcher on the new version it starts after a self-update.
  bool NachSelbstUpdate = false;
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
