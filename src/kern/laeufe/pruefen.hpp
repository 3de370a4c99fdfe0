// The check run: the signed manifest, checked against the main-key block and
// the remembered manifest times, compared with the client folder.
#pragma once

#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/berichte.hpp"

namespace kelvora::kern {

class Lauf;

// A manifest loaded with the settings' key blocks, and the note about a
// reserve-key block that could not be saved (empty when there is none).
struct [[nodiscard]] GesperrteLadung {
  kern::Manifest Manifest;
  std::string Hinweis;
  kern::Rolle Rolle;
  kern::Fehler Fehler;  // empty on success
};

// Checks the run's folder against the signed manifest without changing it.
Resultat<Pruefung> pruefe(Lauf& lauf, const Kontext& ctx);
// The manifest checked against the blocks in the run's settings: a manifest
// the reserve key verified blocks the main key, and one created before the
// time remembered for the address is refused.
GesperrteLadung ladeManifestMitSperre(Lauf& lauf, const Kontext& ctx);

}  // namespace kelvora::kern
