/*
 * Opens a regular file once, takes its size from stat, and serves bounded reads at absolute
 * offsets from one binary stream; zahl then decodes fixed-width unsigned integers out of the
 * pieces those reads return.
 */
#include "programmdatei.hpp"

#include <sys/stat.h>

#include "kern/grundlagen/format.hpp"
#include "lesen.hpp"

namespace kelvora::release {

kern::Resultat<Programmdatei> Programmdatei::oeffne(const std::string& pfad) {
  struct stat info {};
  if (stat(pfad.c_str(), &info) != 0) return lesefehler("Datei", pfad, kern::ausSystemaufruf("stat", pfad));
  if (!S_ISREG(info.st_mode)) return kern::fehler("Datei %s ist keine gewöhnliche Datei", pfad);
  Programmdatei d;
  d.pfad_ = pfad;
  d.groesse_ = static_cast<std::uint64_t>(info.st_size);
  d.strom_.open(pfad, std::ios::binary);
  if (!d.strom_) return lesefehler("Datei", pfad, kern::ausSystemaufruf("open", pfad));
  return d;
}

kern::Resultat<std::string> Programmdatei::lies(std::uint64_t stelle, std::size_t anzahl) {
  // The check subtracts rather than adding stelle + anzahl, so it cannot overflow; stelle equal to
  // the size with anzahl 0 passes and yields an empty piece.
  if (stelle > groesse_ || anzahl > groesse_ - stelle) {
    return kern::fehler("%s endet vor Byte %d", pfad_, static_cast<std::int64_t>(stelle + anzahl));
  }
  std::string daten(anzahl, '\0');
  // A failed earlier read leaves the stream's fail bit set, which would make this seek and read
  // fail too.
  strom_.clear();
  strom_.seekg(static_cast<std::streamoff>(stelle));
  strom_.read(daten.data(), static_cast<std::streamsize>(anzahl));
  if (!strom_) return kern::fehler("%s kann nicht gelesen werden", pfad_);
  return daten;
}

std::uint64_t zahl(const std::string& daten, std::size_t stelle, std::size_t breite, bool grossEndian) {
  if (stelle > daten.size() || breite > daten.size() - stelle) return 0;
  std::uint64_t wert = 0;
  for (std::size_t i = 0; i < breite; ++i) {
    // With bytes 01 02 at stelle and breite 2, little-endian takes index 1 first and gives 0x0201,
    // big-endian gives 0x0102.
    const auto byte = static_cast<unsigned char>(daten[stelle + (grossEndian ? i : breite - 1 - i)]);
    wert = (wert << 8) | byte;
  }
  return wert;
}

}  // namespace kelvora::release
