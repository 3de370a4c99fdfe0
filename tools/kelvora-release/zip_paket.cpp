/*
 * Builds the release ZIP with libzip from files on disk, and reads an existing archive back into
 * each entry's name, SHA-256 and unpacked size. The three zipFehler overloads turn a libzip open
 * code, a zip_error_t or a plain text into one message form.
 */
#include "zip_paket.hpp"

#include <zip.h>

#include <memory>

#include "ausgabedatei.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/spielordner/zip.hpp"

namespace kelvora::release {

namespace {

kern::Fehler zipFehler(std::string_view was, std::string_view grund) {
  return kern::fehler("ZIP-Paket: %s: %s", was, grund);
}

kern::Fehler zipFehler(std::string_view was, zip_error_t* fehler) {
  return zipFehler(was, std::string_view(zip_error_strerror(fehler)));
}

kern::Fehler zipFehler(std::string_view was, int code) { return zipFehler(was, kern::zipFehlerText(code)); }

}  // namespace

kern::Status schreibeZip(const std::string& pfad, const std::vector<ZipEintrag>& eintraege) {
  int code = 0;
  // ZIP_TRUNCATE empties an archive already at pfad instead of adding entries to it.
  zip_t* zip = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) return zipFehler(pfad, code);
  for (const auto& e : eintraege) {
    zip_source_t* quelle = zip_source_file(zip, e.Quelle.c_str(), 0, -1);
    zip_int64_t index = quelle == nullptr ? -1 : zip_file_add(zip, e.Name.c_str(), quelle, ZIP_FL_ENC_UTF_8);
    if (index < 0 ||
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
      auto f = zipFehler(e.Quelle, zip_get_error(zip));
      // libzip owns a source only once zip_file_add succeeds, so only then does it go with the
      // archive; after a failed add it is freed here.
      if (quelle != nullptr && index < 0) zip_source_free(quelle);
      zip_discard(zip);
      return f;
    }
  }
  // The sources are read here, while the archive is written.
  if (zip_close(zip) != 0) {
    // A failed zip_close leaves the handle open, so it is still discarded after taking the error.
    auto f = zipFehler(pfad, zip_get_error(zip));
    zip_discard(zip);
    return f;
  }
  // The library writes without flushing; the archive must be on disk before a
  // manifest that names it is.
  return synchronisiere(pfad);
}

kern::Resultat<std::vector<kern::Datei>> beschreibeZip(const std::string& pfad) {
  int code = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(pfad.c_str(), ZIP_RDONLY, &code), zip_discard);
  if (!zip) return zipFehler(pfad, code);
  std::vector<kern::Datei> dateien;
  const zip_int64_t anzahl = zip_get_num_entries(zip.get(), 0);
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(anzahl); ++i) {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> eintrag(zip_fopen_index(zip.get(), i, 0), zip_fclose);
    if (!eintrag) return zipFehler(pfad, zip_get_error(zip.get()));
    kern::Sha256 sha;
    std::int64_t groesse = 0;
    char puffer[1 << 16];
    zip_int64_t n;
    // Entries are hashed in 64 KiB chunks; the loop stops at 0 for the entry's end or at a
    // negative count for an error.
    while ((n = zip_fread(eintrag.get(), puffer, sizeof puffer)) > 0) {
      sha.fuettere(std::span<const char>(puffer, static_cast<std::size_t>(n)));
      groesse += n;
    }
    // A failed read includes a CRC-32 that does not fit the entry.
    if (n < 0) return zipFehler(pfad, zip_file_get_error(eintrag.get()));
    // ZIP_FL_ENC_RAW returns the name bytes as stored in the archive, without conversion.
    dateien.push_back({zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW), sha.hex(), groesse});
  }
  return dateien;
}

}  // namespace kelvora::release
