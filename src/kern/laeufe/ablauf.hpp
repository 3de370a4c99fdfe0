// One run on one client folder: its parameters and callbacks, and the steps
// of the check and the update that need nothing of the settings.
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
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/laeufe/berichte.hpp"
#include "kern/laeufe/hinweise.hpp"
#include "kern/laeufe/laufparameter.hpp"
#include "kern/laeufe/spielstart.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/manifest_laden.hpp"

namespace kelvora::kern {

// Name start and end of the temporary ZIP download in the client folder.
inline constexpr std::string_view DownloadPraefix = ".kelvora-download-";
inline constexpr std::string_view DownloadEndung = ".zip";

// One run on one client folder: the parameters the player gave (the run
// settles its folder in its copy of them) and what the front end hands it.
struct Ablauf : Laufparameter {
  Ablauf() = default;
  explicit Ablauf(Laufparameter p) : Laufparameter(std::move(p)) {}

  // Absent means a downloader with default settings.
  std::shared_ptr<const kern::Lader> Lader;
  // Short messages for the user while the run works; may be absent.
  std::function<void(const std::string&)> Meldung;
  // Download progress (bytes so far, total bytes); may be absent.
  FortschrittFn Fortschritt;
  // Asked once right before client files are replaced; may be absent.
  std::function<bool()> VorDemErsetzen;
  // The local clock; absent means the system clock.
  std::function<Zeitpunkt()> Uhr;

  // Formats the text and hands it to Meldung, when there is one.
  template <class... Args>
  void melde(Muster<std::type_identity_t<Args>...> muster, const Args&... args) const {
    if (Meldung) Meldung(format_detail::formatiereMit(muster.Text, args...));
  }
  // Uhr's time, or the system clock's.
  Zeitpunkt jetzt() const;

  // Loads the manifest, once more when the signature did not verify.
  Manifestladung ladeManifest(const Kontext& ctx, std::span<const std::string> gesperrt) const;
  // Downloads the release ZIP into a temporary file in the folder; its path.
  Resultat<std::string> ladeZip(const Kontext& ctx, const Manifest& m) const;

  // The downloader in use.
  const kern::Lader& lader() const;
};

}  // namespace kelvora::kern
