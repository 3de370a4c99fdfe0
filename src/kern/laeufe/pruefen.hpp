// The check run: the signed manifest, checked against the main-key block and
// the remembered manifest times, compared with the client folder.
#pragma once

#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/berichte.hpp"
#include "kern/laeufe/laufeinstellungen.hpp"

namespace kelvora::kern {

// A manifest loaded and checked against the settings' key blocks and
// remembered times, with the note about a reserve-key block that could not be
// saved (empty when there is none).
struct [[nodiscard]] GesperrteLadung {
  kern::Manifest Manifest;
  std::string Hinweis;
  kern::Rolle Rolle;
  kern::Fehler Fehler;  // empty on success
};

// Checks the folder of `a` against the signed manifest without changing it.
Resultat<Pruefung> pruefe(const Ablauf& a, Laufeinstellungen& e, const Kontext& ctx);
// The manifest checked against the blocks in the settings `e`: a manifest the
// reserve key verified blocks the main key (saved at once), and one created
// before the time remembered for the address is refused.
GesperrteLadung ladeManifestMitSperre(const Ablauf& a, Laufeinstellungen& e, const Kontext& ctx);
// Remembers `m`'s creation time, vouched for by the key of `rolle`, for the
// address of `a`, at most MaxVorlaufSekunden ahead of the run's clock. Not saved.
void merkeStand(const Ablauf& a, Laufeinstellungen& e, const Manifest& m, Rolle rolle);

}  // namespace kelvora::kern
