// Refusing a release older than the newest one acted on for the same manifest
// address. A signature only says that the publisher once released a manifest,
// not that it is still current: whoever controls the server could otherwise
// hand back last year's signed release, with a login-server list whose domain
// may since have changed hands.
#pragma once

#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

struct Ablauf;

// Fails when `m` was created before the time the settings remember for
// `adresse`; the same time is the same release fetched again and passes.
Status pruefeManifestStand(const Konfig& konfig, const std::string& adresse, const Manifest& m);

// Remembers `m`'s creation time for the run's manifest address after the run
// acted on it successfully. A failure to save does not undo that success; it
// is reported as a note through the run's messages.
void merkeManifestStand(const Ablauf& ablauf, const Manifest& m);

}  // namespace kelvora::kern
