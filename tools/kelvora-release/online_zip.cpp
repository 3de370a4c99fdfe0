// The release ZIP as the update run meets it: downloaded and checked against
// the manifest's size and SHA-256, then every entry staged and verified, here
// in the check's temporary folder instead of a client folder.
#include "online_zip.hpp"

#include <fcntl.h>

#include "kern/grundlagen/format.hpp"
#include "kern/netz/fortschrittsanzeige.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/schreibziel.hpp"
#include "kern/spielordner/zip.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::release {

Befund pruefeZip(Einsatz& e) {
  const kern::Datei& zip = e.Manifest->Zip;
  auto adresse = kern::ZipAdresse(e.Adresse, *e.Manifest);
  if (!adresse) return gescheitert(adresse.error().text());
  const std::string pfad = e.Ordner + "/" + zip.Name;
  auto datei = kern::oeffneDatei(pfad, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!datei) return gescheitert(kern::format("%s nicht angelegt: %v", pfad, datei.error()));
  kern::Status geladen = [&] {
    kern::Fortschrittsanzeige anzeige(zip.Name);
    return e.Lader.LadeZip(e.Kontext, *adresse, zip, kern::schreibeIn(datei->fd(), pfad), anzeige.fn());
  }();
  const kern::Status geschlossen = datei->schliessen();
  if (!geladen) return gescheitert(geladen.error().text());
  if (!geschlossen) return gescheitert(geschlossen.error().text());
  e.ZipPfad = pfad;
  return bestanden(kern::format("%s geladen: %d Bytes und SHA-256 wie im Manifest", zip.Name, zip.Size));
}

Befund pruefeZipInhalt(Einsatz& e) {
  auto gestaged = kern::EntpackeGeprueft(e.ZipPfad, *e.Manifest, e.Ordner);
  if (!gestaged) return gescheitert(gestaged.error().text());
  gestaged->Entferne();
  return bestanden(
      kern::format("alle %d Dateien entpackt und geprüft: Namen, Größen und SHA-256 wie im Manifest",
                   e.Manifest->Files.size()));
}

}  // namespace kelvora::release
