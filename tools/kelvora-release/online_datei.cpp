/*
 * Creates a new file, runs a download into it with a progress display, and closes it however the
 * download ends.
 */
#include "online_datei.hpp"

#include <fcntl.h>

#include "kern/grundlagen/format.hpp"
#include "kern/netz/fortschrittsanzeige.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::release {

kern::Status ladeInDatei(const std::string& pfad, const std::string& name, const Ladevorgang& laden) {
  auto datei = kern::oeffneDatei(pfad, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!datei) return kern::fehler("%s nicht angelegt: %v", pfad, datei.error());
  const kern::Status geladen = [&] {
    kern::Fortschrittsanzeige anzeige(name);
    return laden(kern::schreibeIn(datei->fd(), pfad), anzeige.fn());
  }();
  const kern::Status geschlossen = datei->schliessen();
  // A download error is returned before any error from closing.
  KELVORA_PRUEFE(geladen);
  return geschlossen;
}

}  // namespace kelvora::release
