/*
 * Drives the console self-update. It prints the manifest address and hands the executable path and
 * the probe from Hilfen to kern::AktualisierePatcher within the given run. On success it prints
 * where the new version went and the name under which the previous version stays.
 */
#include "konsole/selbstupdate.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::konsole {

kern::Resultat<kern::Ausgangscode> selbstUpdate(const kern::Kontext& ctx, kern::Lauf& lauf, const Hilfen& h,
                                                std::ostream& aus) {
  // No client folder, no progress display and nothing to cancel.
  aus << kern::format("Manifest: %s\n", lauf.Parameter().ManifestURL) << std::flush;

  kern::SelbstUpdate su;
  su.Exe = h.Exe;
  su.Probe = h.Probe;
  // An error returns unchanged and is not printed here; Ausfuehren prints it as "FEHLER".
  const kern::PatcherBericht bericht = KELVORA_TRY(kern::AktualisierePatcher(lauf, ctx, su));
  aus << kern::format(
      "Fertig: Patcher auf Version %s aktualisiert (%s). Die vorige Version liegt bis zum nächsten Start als "
      "%s "
      "daneben. Bitte den Patcher erneut starten; die Clientdateien wurden nicht geprüft.\n",
      bericht.Version, bericht.Exe, kern::nameVon(bericht.Exe) + std::string(kern::PatcherAltEndung));
  return kern::Ausgangscode::Fertig;
}

}  // namespace kelvora::konsole
