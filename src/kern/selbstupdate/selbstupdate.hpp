// The patcher replaces its own executable with the newer version that the
// signed manifest offers (AktualisierePatcher): download beside the
// executable, check, swap, probe the new version, put the old one back when
// anything after the swap fails, and clear what a self-update left behind at
// the next start.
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
// The same as a run of its own.
Resultat<PatcherBericht> AktualisierePatcher(const Ablauf& ablauf, const Kontext& ctx,
                                             const SelbstUpdate& su);

// The previous version after the swap, until the next start: the executable's path and this.
inline constexpr std::string_view PatcherAltEndung = ".alt";
// Name start of the download of the new version, beside the executable.
inline constexpr std::string_view PatcherNeuPraefix = ".kelvora-patcher-neu-";
// What a patcher prints for "--version", followed by its version.
inline constexpr std::string_view ProbeAntwortPraefix = "Kelvora-Patcher ";

// Time limit of StandardProbe.
inline constexpr std::chrono::seconds probeFrist{30};

// Starts `exe` with "--version" in its own folder, with empty standard input,
// and returns its standard output without white space at either end. After
// `frist`, or when `ctx` ends, the process and everything it started are
// killed. Not starting, a non-zero exit and a kill are errors.
Resultat<std::string> probiere(const Kontext& ctx, const std::string& exe, std::chrono::nanoseconds frist);
// probiere with probeFrist.
Resultat<std::string> StandardProbe(const Kontext& ctx, const std::string& exe);

// A restart function that starts the given executable with `args` as a new,
// detached process: its own session, the same working folder and environment,
// standard streams on /dev/null, not waited for and never left as a zombie.
NeustartFn Neustarter(std::vector<std::string> args);

// The clean-up at start: when something is left beside `exe`, take the
// patcher-folder lock and remove it.
Status RaeumePatcherAuf(const std::string& exe);
// The start-up clean-up of this very process, which may start a self-update
// of its own meanwhile: RaeumePatcherAuf, done at once when a self-update of
// this process has already cleared what was left beside `exe` (its previous
// version from then on stays until the next start).
Status RaeumeEigeneResteAuf(const std::string& exe);
// Whether the previous version or a download lies beside `exe`.
bool hatPatcherReste(const std::string& exe);
// Removes downloads (failures ignored) and the previous version beside `exe`.
Status raeumePatcherReste(const std::string& exe);

// `s` when at most 80 bytes long, else its first 80 bytes and "…".
std::string kuerze(std::string_view s);

}  // namespace kelvora::kern
