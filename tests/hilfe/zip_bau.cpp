/*
 * Builds ZIP archives with libzip from a list of entries and then patches chosen header fields of
 * one entry straight in the file's bytes. faelsche and verderbeDaten read the whole file, locate
 * the entry through finde (end of central directory, then the central headers in order), overwrite
 * fields at their fixed offsets, and write the file back. The little-endian helpers read and write
 * multi-byte header fields.
 */
#include "hilfe/zip_bau.hpp"

#include <cstring>
#include <stdexcept>

#include "hilfe/temp_ordner.hpp"

namespace kelvora::test {

void baueZip(const std::filesystem::path& ziel, const std::vector<ZipTeil>& teile) {
  int code = 0;
  // ZIP_TRUNCATE drops any archive already at ziel, so each call starts from an empty archive.
  zip_t* archiv = zip_open(ziel.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archiv == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& teil : teile) {
    zip_int64_t index;
    if (teil.verzeichnis) {
      index = zip_dir_add(archiv, teil.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      // With freep 0 libzip does not own the buffer and reads it only when the archive is written
      // at zip_close, so teile must outlive this call.
      zip_source_t* quelle = zip_source_buffer(archiv, teil.inhalt.data(), teil.inhalt.size(), 0);
      index = zip_file_add(archiv, teil.name.c_str(), quelle, ZIP_FL_ENC_RAW);
      // A failed add leaves the source with the caller, so it is freed here.
      if (index < 0) zip_source_free(quelle);
      if (index >= 0) zip_set_file_compression(archiv, static_cast<zip_uint64_t>(index), teil.methode, 0);
    }
    if (index < 0) throw std::runtime_error(std::string("zip add failed: ") + zip_strerror(archiv));
    if (teil.verschluesselung && zip_file_set_encryption(archiv, static_cast<zip_uint64_t>(index),
                                                         *teil.verschluesselung, "geheim") != 0)
      throw std::runtime_error(std::string("zip encryption failed: ") + zip_strerror(archiv));
    if (teil.attribute) {
      zip_file_set_external_attributes(archiv, static_cast<zip_uint64_t>(index), 0, teil.attribute->first,
                                       teil.attribute->second);
    }
  }
  // Only here are the entries compressed, encrypted and written; a failure at this point throws
  // too.
  if (zip_close(archiv) != 0)
    throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(archiv));
}

namespace {

// Little-endian, as ZIP stores numbers: bytes 50 4b 01 02 give 0x02014b50; at() throws when the
// field runs past the end.
std::uint32_t lies32(const std::string& b, std::size_t o) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b.at(o + static_cast<std::size_t>(i)));
  return v;
}
std::uint16_t lies16(const std::string& b, std::size_t o) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(o)) |
                                    (static_cast<unsigned char>(b.at(o + 1)) << 8));
}
void schreibe(std::string& b, std::size_t o, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.at(o + static_cast<std::size_t>(i)) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Koepfe {
  std::size_t zentral;
  std::size_t lokal;
};

// Offsets of entry `index`'s central and local header.
Koepfe finde(const std::string& b, std::size_t index) {
  // Searched from the back, so the last end record counts.
  std::size_t ende = b.rfind(std::string("PK\5\6", 4));
  if (ende == std::string::npos) throw std::runtime_error("no end of central directory");
  // The end record holds the start offset of the central directory at +16.
  std::size_t o = lies32(b, ende + 16);
  for (std::size_t i = 0;; ++i) {
    if (lies32(b, o) != 0x02014b50) throw std::runtime_error("entry not found");
    if (i == index) return {o, lies32(b, o + 42)};
    // Each central header is 46 fixed bytes plus its name, extra field and comment, whose lengths
    // sit at +28, +30 and +32.
    o += 46u + lies16(b, o + 28) + lies16(b, o + 30) + lies16(b, o + 32);
  }
}

}  // namespace

void faelsche(const std::filesystem::path& zip, std::size_t index, const Faelschung& f) {
  std::string b = leseDatei(zip);
  auto k = finde(b, index);
  if (f.methode) {
    schreibe(b, k.zentral + 10, *f.methode, 2);
    schreibe(b, k.lokal + 8, *f.methode, 2);
  }
  if (f.groesse) {
    schreibe(b, k.zentral + 24, *f.groesse, 4);
    schreibe(b, k.lokal + 22, *f.groesse, 4);
  }
  if (f.name) {
    // Only an equal length keeps every later offset in the file valid.
    if (f.name->size() != lies16(b, k.zentral + 28)) throw std::runtime_error("name length differs");
    b.replace(k.zentral + 46, f.name->size(), *f.name);
    b.replace(k.lokal + 30, f.name->size(), *f.name);
  }
  schreibeDatei(zip, b);
}

void verderbeDaten(const std::filesystem::path& zip, std::size_t index) {
  std::string b = leseDatei(zip);
  auto k = finde(b, index);
  // Data starts after the local header's 30 fixed bytes, its name and its extra field; the local
  // header's own lengths are used, since they may differ from the central ones.
  std::size_t daten = k.lokal + 30 + lies16(b, k.lokal + 26) + lies16(b, k.lokal + 28);
  b.at(daten) = static_cast<char>(b.at(daten) ^ 0x01);
  schreibeDatei(zip, b);
}

}  // namespace kelvora::test
