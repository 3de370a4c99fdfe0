// Refusing a release older than the newest one acted on for the same manifest
// address. A signature only says that the publisher once released a manifest,
// not that it is still current: whoever controls the server could otherwise
// hand back last year's signed release, with a login-server list whose domain
// may since have changed hands.
#pragma once

#include <chrono>
#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

struct Ablauf;

// How far a manifest's creation time may lie ahead of this computer's clock:
// a day covers clocks set wrong by hours and every time zone mistake, while a
// release dated further ahead would shut out every later one until then.
inline constexpr std::chrono::hours StandToleranz{24};

// Fails when `m` was created before the time the settings remember for
// `adresse`; the same time is the same release fetched again and passes.
Status pruefeManifestStand(const Konfig& konfig, const std::string& adresse, const Manifest& m);

// Remembers `m`'s creation time for the run's manifest address after the run
// acted on it successfully. A failure to save does not undo that success; it
// is reported as a note through the run's messages.
void merkeManifestStand(const Ablauf& ablauf, const Manifest& m);

}  // namespace kelvora::kern
