/*
 * Streams one ZIP entry into a fresh, exclusively created temporary file in the client folder,
 * hashing each chunk as it is written. kopiere reads at most one byte beyond the manifest size, so
 * an entry longer than declared is caught without reading all of it. leseZuEnde then takes the
 * entry to its end. Only after size, hash, flush and close have all succeeded is the file kept and
 * its path returned. Every earlier return removes the file through the Aufschub.
 */
#include "kern/spielordner/zip_eintrag.hpp"

#include <fcntl.h>

#include <memory>
#include <vector>

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/spielordner/zip.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

namespace {

// This 256 KiB buffer is shared by both read loops.
constexpr std::size_t PufferBytes = 256 * 1024;

// Reads up to `grenze` bytes of the entry into the staged file and the hash;
// returns the number of bytes copied.
Resultat<std::int64_t> kopiere(zip_file_t* eintrag, std::span<char> puffer, OffeneDatei& ziel, Sha256& hash,
                               std::int64_t grenze, const Datei& soll, const std::string& ordner) {
  std::int64_t kopiert = 0;
  while (kopiert < grenze) {
    // Each read asks for the smaller of the buffer and what remains. With grenze 300000 and
    // kopiert 262144, it asks for 37856.
    auto wunsch = static_cast<zip_uint64_t>(std::min<std::int64_t>(grenze - kopiert, std::ssize(puffer)));
    zip_int64_t n = zip_fread(eintrag, puffer.data(), wunsch);
    if (n < 0) return fehler("%s in der ZIP fehlerhaft: %v", soll.Name, zip_file_strerror(eintrag));
    // An entry that ends before grenze just stops the loop; the caller compares the count.
    if (n == 0) break;
    std::span<const char> stueck(puffer.data(), static_cast<std::size_t>(n));
    // A failed write is reported against the folder, not as a ZIP error.
    if (auto s = ziel.schreibe(stueck); !s) return schreibFehler(ordner, s.error());
    hash.fuettere(stueck);
    kopiert += n;
  }
  return kopiert;
}

// Reads the entry to its end so that the reader checks CRC-32 and size there.
Status leseZuEnde(zip_file_t* eintrag, std::span<char> puffer, const Datei& soll) {
  // Any bytes still returned are discarded here; only reaching the end without error matters.
  for (;;) {
    zip_int64_t n = zip_fread(eintrag, puffer.data(), puffer.size());
    if (n < 0) return fehler("%s in der ZIP fehlerhaft: %v", soll.Name, zip_file_strerror(eintrag));
    if (n == 0) return ok();
  }
}

}  // namespace

Resultat<std::string> entpackeEintrag(ZipEintrag f, const Datei& soll, const std::string& ordner) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> eintrag(zip_fopen_index(f.Archiv, f.Index, 0),
                                                             &zip_fclose);
  if (!eintrag) return fehler("%s in der ZIP nicht lesbar: %v", soll.Name, zip_strerror(f.Archiv));

  // The name is ".kelvora-neu-" plus the manifest name plus "-" and random digits. For example,
  // "game.pak" gives ".kelvora-neu-game.pak-<digits>".
  auto angelegt = legeTempAn(ordner, ".kelvora-neu-" + soll.Name + "-");
  if (!angelegt) return schreibFehler(ordner, angelegt.error());
  OffeneDatei datei = std::move(angelegt).value();
  const std::string pfad = datei.pfad();
  // This closes the file if it is still open and then deletes it, on every return until aufheben.
  Aufschub verwerfen([&] {
    if (datei.offen()) (void)datei.schliessen();
    (void)entfernen(pfad);
  });

  std::vector<char> puffer(PufferBytes);
  Sha256 hash;
  std::int64_t kopiert =
      KELVORA_TRY(kopiere(eintrag.get(), puffer, datei, hash, soll.Size + 1, soll, ordner));
  if (kopiert != soll.Size)
    return fehler("%s in der ZIP hat %d Bytes, Manifest nennt %d", soll.Name, kopiert, soll.Size);
  KELVORA_PRUEFE(leseZuEnde(eintrag.get(), puffer, soll));
  std::string ist = hash.hex();
  if (ist != soll.SHA256)
    return fehler("%s in der ZIP hat SHA-256 %s, Manifest nennt %s", soll.Name, ist, soll.SHA256);
  // The content is flushed before closing, so the staged file holds its bytes on disk before it is
  // renamed into place.
  if (auto s = synchron(datei); !s) return schreibFehler(ordner, s.error());
  if (auto s = datei.schliessen(); !s) return schreibFehler(ordner, s.error());
  // From here the caller owns the file and must rename or delete it.
  verwerfen.aufheben();
  return pfad;
}

}  // namespace kelvora::kern
