// The patcher replaces its own executable with the newer version that the
// signed manifest offers (AktualisierePatcher): download beside the
// executable, check, swap, probe the new version, and put the old one back
// when anything after the swap fails.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/lauf.hpp"

namespace kelvora::kern {

// Runs an executable with "--version" and returns what it printed.
using Probe = std::function<Resultat<std::string>(const Kontext& ctx, const std::string& exe)>;
// Starts the new version as a new process.
using NeustartFn = std::function<Status(const std::string& exe)>;

// The parameters of one self-update.
struct SelbstUpdate {
  // Path of the running executable; empty when the caller does not know it.
  std::string Exe;
  // Absent means StandardProbe.
  kern::Probe Probe;
  // Absent means no restart (the console's case).
  NeustartFn Neustart;
};

// The result of a successful self-update.
struct PatcherBericht {
  std::string Version;  // the version now installed
  std::string Exe;      // absolute path of the replaced executable
  bool Neugestartet = false;

  bool operator==(const PatcherBericht&) const = default;
};
// JSON form: "version", "exe", "neugestartet".
void schreibeJson(json::Schreiber& s, const PatcherBericht& b);

// Replaces the patcher's own executable with the newer version the run's
// manifest offers; needs no client folder. After the swap the manifest's time
// is remembered and saved.
Resultat<PatcherBericht> AktualisierePatcher(Lauf& lauf, const Kontext& ctx, const SelbstUpdate& su);

// The previous version after the swap, until the next start: the executable's path and this.
inline constexpr std::string_view PatcherAltEndung = ".alt";
// Name start of the download of the new version, beside the executable.
inline constexpr std::string_view PatcherNeuPraefix = ".kelvora-patcher-neu-";
// What a patcher prints for "--version", followed by its version.
inline constexpr std::string_view ProbeAntwortPraefix = "Kelvora-Patcher ";

// `s` when at most 80 bytes long, else its first 80 bytes and "…".
std::string kuerze(std::string_view s);

}  // namespace kelvora::kern
