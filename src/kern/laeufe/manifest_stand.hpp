// Refusing a release older than the newest one acted on for the same manifest
// address. A signature only says that the publisher once released a manifest,
// not that it is still current: whoever controls the server could otherwise
// hand back last year's signed release, with a login-server list whose domain
// may since have changed hands.
#pragma once

#include <cstdint>
#include <string>

#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/zeit.hpp"

namespace kelvora::kern {

// Fails when `erstellt`, a manifest's creation time, lies before the time the
// settings remember for `adresse`; the same time is the same release fetched
// again and passes.
Status pruefeManifestStand(const Konfig& konfig, const std::string& adresse, const std::string& erstellt);

// How far ahead of the run's clock a manifest's creation time may lie. One
// dated later (by mistake, by a wrong clock here or at the publisher, or by a
// stolen key) would, once acted on, outrank every release after it, so that
// whoever keeps a copy could roll players back to it at will.
inline constexpr std::int64_t MaxVorlaufSekunden = 24 * 60 * 60;

// Fails when `erstellt` lies more than MaxVorlaufSekunden after `jetzt`; the
// message names both times and asks to check this computer's clock.
Status pruefeVorlauf(const std::string& adresse, const std::string& erstellt, Zeitpunkt jetzt);

// `erstellt`, or the latest time that may be remembered at `jetzt` when it
// lies beyond that.
std::string merkbareZeit(const std::string& erstellt, Zeitpunkt jetzt);

}  // namespace kelvora::kern
