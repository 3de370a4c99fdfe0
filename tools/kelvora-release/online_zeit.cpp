// The manifest's creation time against this computer's clock and, when given,
// the previous release. A release dated ahead is refused by "signieren"; one
// that got through anyway (signed on a fast clock, or with --zukunft-erlauben)
// shuts out the releases after it for every player who took it, and one dated
// more than a day ahead is refused by every patcher. One dated before its
// predecessor is refused by every patcher that has seen that, and one dated
// exactly as its predecessor is that predecessor, still served.
#include "online_zeit.hpp"

#include <chrono>

#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "zukunft.hpp"

namespace kelvora::release {

namespace {

// What "signieren" allows, and a minute for the two clocks.
constexpr std::chrono::seconds Vorlauf = ZukunftErlaubt + UhrenAbweichung;

kern::Zeitpunkt jetztPlus(std::chrono::seconds abstand) {
  const auto seit = std::chrono::system_clock::now().time_since_epoch() + abstand;
  return {std::chrono::duration_cast<std::chrono::seconds>(seit).count(), 0};
}

}  // namespace

Befund pruefeErstellt(Einsatz& e) {
  const std::string& created = e.Manifest->Created;
  // Both texts passed the RFC 3339 check before, so they read.
  const kern::Zeitpunkt erstellt = *kern::liesRfc3339(created);
  if (erstellt > jetztPlus(Vorlauf)) {
    return gescheitert(kern::format(
        "created %s liegt mehr als %v nach der Uhr dieses Rechners (%s); beim Signieren ging die Uhr vor",
        created, Vorlauf, kern::jetztRfc3339()));
  }
  if (e.VorigeErstellt.empty()) {
    return bestanden(kern::format("created %s: höchstens %v in der Zukunft", created, Vorlauf));
  }
  const kern::Zeitpunkt vorige = *kern::liesRfc3339(e.VorigeErstellt);
  if (erstellt < vorige) {
    return gescheitert(kern::format(
        "created %s liegt vor der vorigen Release (%s); Patcher, die jene kennen, lehnen dieses Manifest ab",
        created, e.VorigeErstellt));
  }
  // Every release is signed anew with its own time, so the same time is the
  // previous release itself: the upload did not arrive, or a cache still has the old pair.
  if (erstellt == vorige) {
    return gescheitert(
        kern::format("created %s ist der Zeitpunkt der vorigen Release (%s): der Server oder "
                     "ein Cache davor liefert noch die vorige Release aus",
                     created, e.VorigeErstellt));
  }
  return bestanden(kern::format("created %s: höchstens %v in der Zukunft und nach der vorigen Release (%s)",
                                created, Vorlauf, e.VorigeErstellt));
}

}  // namespace kelvora::release
