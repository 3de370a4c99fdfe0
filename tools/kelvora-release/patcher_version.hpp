// The version a patcher executable carries in itself, read from the file
// without running it: the version record of a Windows program, or the note
// the Linux build writes into its ELF file for this purpose. A release that
// offers a patcher under another version than its own sends every player into
// a self-update whose probe then puts the old patcher back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

enum class Programmart { Windows, Linux, Unbekannt };

struct Programmangaben {
  Programmart Art = Programmart::Unbekannt;
  // The version the file names as its own; nullopt when it carries none
  // (a stand-in script, a build made before versions were written in).
  std::optional<std::string> Version;
  // A Windows program that carries an Authenticode signature.
  bool Signiert = false;
};

// What `pfad` says about itself; fails only when it cannot be read.
kern::Resultat<Programmangaben> LiesProgrammangaben(const std::string& pfad);

// The offer of the executable at `pfad` as `version`, given with the option
// `option` (without dashes, for the message).
struct Versionsangebot {
  std::string Pfad;
  std::string Version;
  std::string_view Option = "patcher-version";
};

// Fails, naming both versions, unless `p` (read from `a.Pfad`) carries
// `a.Version`; a file that carries none passes only when `ohneEintragErlaubt`.
kern::Status PruefeEigeneVersion(const Programmangaben& p, const Versionsangebot& a, bool ohneEintragErlaubt);

}  // namespace kelvora::release
