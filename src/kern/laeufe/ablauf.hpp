// One run on one client folder: its parameters and callbacks, the check run
// that every front end and the update start from, the update run itself and
// the start of the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/netz/laden.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"

namespace kelvora::kern {

// The self-update sits above the runs: its records are only named here.
struct SelbstUpdate;
struct PatcherBericht;

// The result of a check.
struct Pruefung {
  kern::Manifest Manifest;
  std::vector<DateiStatus> Dateien;
  bool UpdateNoetig = false;
  Rolle Signatur;
  std::vector<std::string> Hinweise;
  std::optional<PatcherDatei> PatcherUpdate;
};
// JSON form, keys in field order; "hinweise" and "patcher_update" left out when empty.
void schreibeJson(json::Schreiber& s, const Pruefung& p);

// The result of an update run.
struct Bericht {
  // The check the run acted on; after an installation the check made after it.
  std::optional<kern::Pruefung> Pruefung;
  kern::Ergebnis Ergebnis;
  bool Geaendert = false;
  bool NeuGeladen = false;
  std::vector<std::string> Hinweise;
};
// JSON form, keys in field order; "pruefung" null when absent, "hinweise" left out when empty.
void schreibeJson(json::Schreiber& s, const Bericht& b);

// A manifest loaded with the settings' key blocks, and the note about a
// reserve-key block that could not be saved (empty when there is none).
struct [[nodiscard]] GesperrteLadung {
  kern::Manifest manifest;
  std::string hinweis;
  Rolle rolle;
  Fehler fehler;  // empty on success
};

// The game as it is about to be started.
struct Spielstart {
  std::string Programm;
  std::vector<std::string> Argumente;
  std::string Ordner;  // working folder; the environment is inherited
};
// Starts the prepared game process without waiting for it.
using Starter = std::function<Status(const Spielstart&)>;

// The game program's one argument.
inline constexpr std::string_view SpielArgument = "patchme";
// Name start and end of the temporary ZIP download in the client folder.
inline constexpr std::string_view DownloadPraefix = ".kelvora-download-";
inline constexpr std::string_view DownloadEndung = ".zip";

// One run on one client folder. The front end fills it per operation; the
// core never changes it.
struct Ablauf {
  std::string Ordner;
  // Empty means StandardManifestURL.
  std::string ManifestURL;
  // Absent means a downloader with default settings.
  std::shared_ptr<const kern::Lader> Lader;
  // The settings file; must not be empty for a check.
  std::string KonfigPfad;
  // Short messages for the user while the run works; may be absent.
  std::function<void(const std::string&)> Meldung;
  // Download progress (bytes so far, total bytes); may be absent.
  FortschrittFn Fortschritt;
  // Asked once right before client files are replaced; may be absent.
  std::function<bool()> VorDemErsetzen;
  // The local clock; absent means the system clock.
  std::function<Zeitpunkt()> Uhr;

  // Checks the folder against the signed manifest without changing it.
  Resultat<kern::Pruefung> Pruefe(const Kontext& ctx) const;
  // The complete update. No report when it fails before the first check.
  [[nodiscard]] std::pair<std::optional<Bericht>, Fehler> Aktualisiere(const Kontext& ctx) const;
  // Replaces the patcher's own executable with the newer version the manifest
  // offers; needs no client folder.
  Resultat<PatcherBericht> AktualisierePatcher(const Kontext& ctx, const SelbstUpdate& su) const;

  // Formats the text and hands it to Meldung, when there is one.
  template <class... Args>
  void melde(Muster<std::type_identity_t<Args>...> muster, const Args&... args) const {
    if (Meldung) Meldung(format_detail::formatiereMit(muster.text, args...));
  }
  // ManifestURL, or StandardManifestURL when it is empty.
  std::string url() const;
  // Uhr's time, or the system clock's.
  Zeitpunkt jetzt() const;

  // The manifest checked against the blocks in the settings; records a block
  // of the main key when the reserve key verified it.
  GesperrteLadung ladeManifestMitSperre(const Kontext& ctx) const;
  // Loads the manifest, once more when the signature did not verify.
  Manifestladung ladeManifest(const Kontext& ctx, std::span<const std::string> gesperrt) const;
  // The main key's ID when a manifest signed by `rolle` blocks it now: the
  // reserve key, with the main key not blocked yet. Else "".
  std::string neuGesperrterHaupt(const Rolle& rolle, const Konfig& konfig) const;
  // Records the block of the main key `id` (none when empty); the note says
  // what could not be saved (empty when there is nothing to say).
  std::string merkeReserve(const std::string& id) const;
  // Downloads the release ZIP into a temporary file in the folder; its path.
  Resultat<std::string> ladeZip(const Kontext& ctx, const Manifest& m) const;

  // The downloader in use.
  const kern::Lader& lader() const;
};

// Notes before replacing a login-server list the user may have edited.
std::vector<std::string> hinweiseVorDemErsetzen(std::string_view ordner,
                                                const std::vector<DateiStatus>& dateien);

// Starts "ovgame.exe patchme" in `ordner`; an absent `start` uses the default starter.
Status StarteSpiel(std::string_view ordner, const Starter& start = {});
// The default starter of this platform.
Status standardStarter(const Spielstart& s);

}  // namespace kelvora::kern
