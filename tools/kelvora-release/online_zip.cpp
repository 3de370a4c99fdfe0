// The release ZIP as the update run meets it: downloaded and checked against
// the manifest's size and SHA-256, then every entry staged and verified, here
// in the check's temporary folder instead of a client folder.
#include "online_zip.hpp"

#include "kern/grundlagen/format.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/spielordner/zip.hpp"
#include "online_datei.hpp"

namespace kelvora::release {

Befund pruefeZip(Einsatz& e) {
  const kern::Datei& zip = e.Manifest->Zip;
  auto adresse = kern::ZipAdresse(e.Adresse, *e.Manifest);
  if (!adresse) return gescheitert(adresse.error().text());
  const std::string pfad = e.Ordner + "/" + zip.Name;
  const kern::Status geladen =
      ladeInDatei(pfad, zip.Name, [&](const kern::Schreibziel& ziel, const kern::FortschrittFn& fn) {
        return e.Lader.LadeZip(e.Kontext, *adresse, zip, ziel, fn);
      });
  if (!geladen) return gescheitert(geladen.error().text());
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
