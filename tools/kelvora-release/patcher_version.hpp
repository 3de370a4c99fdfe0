// What a patcher executable says about itself, read from the file without
// running it: the machine it is built for, the version it carries (the
// version record of a Windows program, or the note the Linux build writes
// into its ELF file for this purpose) and the record of the manifest address
// and keys it trusts. A release that offers a patcher under another version
// than its own sends every player into a self-update whose probe then puts
// the old patcher back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"
#include "patcher_eintrag.hpp"

namespace kelvora::release {

enum class Programmart { Windows, Linux, Unbekannt };

struct Programmangaben {
  Programmart Art = Programmart::Unbekannt;
  // The version the file names as its own; nullopt when it carries none
  // (a stand-in script, a build made before versions were written in).
  std::optional<std::string> Version;
  // The machine the file is built for, named as its format names it
  // ("x86-64", "AArch64", "ARM64", "i386", …); nullopt when the file has no
  // readable header (a stand-in).
  std::optional<std::string> Maschine;
  // The manifest address and keys it trusts; nullopt when it carries no such
  // record (a stand-in, a build made before records were written in).
  std::optional<Patchereintrag> Eintrag;
  // A Windows program whose certificate table holds a PKCS #7 SignedData, as
  // an Authenticode signature puts there.
  bool Signiert = false;
};

// The machine every player's patcher is built for.
inline constexpr std::string_view MaschineX8664 = "x86-64";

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

// Fails unless `p` is a program of `art`'s system for x86-64, the machine of
// every player's patcher; `was` names the file in the message ("%s ist kein
// Programm für Windows"). A file without a readable header (a stand-in) passes.
kern::Status PruefePlattform(const Programmangaben& p, Programmart art, std::string_view was);

// Fails unless `e` trusts the key with the ID `id`, naming the IDs it trusts;
// `was` names the file in the message.
kern::Status PruefeVertrauen(const Patchereintrag& e, std::string_view was, std::string_view id);

}  // namespace kelvora::release
