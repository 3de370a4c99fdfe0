// "schluessel" and "oeffentlich": making a key pair and showing its public half.
#include "schluesselpaar.hpp"

#include "aufruf.hpp"
#include "kern/grundlagen/format.hpp"
#include "privatschluessel.hpp"

namespace kelvora::release {

kern::Status befehlSchluessel(Argumente args, std::ostream& aus) {
  Aufruf aufruf = KELVORA_TRY(leseAufruf(args, {"privat"}));
  // The private key path is required and must come as --privat; any further argument is refused.
  std::string pfad = KELVORA_TRY(aufruf.pflicht("privat"));
  KELVORA_PRUEFE(aufruf.ohneArgumente());
  Privatschluessel schluessel = KELVORA_TRY(Privatschluessel::erzeuge());
  // The key is only generated in memory until this succeeds; an existing file at pfad makes the
  // command fail, so a rerun never overwrites a key.
  KELVORA_PRUEFE(schluessel.speichereNeu(pfad));
  if (!(aus << kern::SchluesselText(schluessel.oeffentlich()) << '\n').flush()) {
    // Here the key file already exists, so the message points to printing its public half again
    // rather than to making a new pair.
    return kern::fehler(
        "Schlüsseldatei %s ist angelegt, aber der öffentliche Schlüssel lässt sich nicht ausgeben; "
        "„kelvora-release oeffentlich --privat %s“ zeigt ihn",
        pfad, pfad);
  }
  return kern::ok();
}

kern::Status befehlOeffentlich(Argumente args, std::ostream& aus) {
  Aufruf aufruf = KELVORA_TRY(leseAufruf(args, {"privat"}));
  std::string pfad = KELVORA_TRY(aufruf.pflicht("privat"));
  KELVORA_PRUEFE(aufruf.ohneArgumente());
  Privatschluessel schluessel = KELVORA_TRY(Privatschluessel::lies(pfad));
  aus << kern::SchluesselText(schluessel.oeffentlich()) << '\n';
  return kern::ok();
}

}  // namespace kelvora::release
