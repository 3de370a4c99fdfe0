// ZIP fixtures made at test time: regular archives through libzip, and
// deliberate header forgeries patched into the bytes afterwards.
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::test {

struct ZipTeil {
  std::string name;
  std::string inhalt;
  zip_int32_t methode = ZIP_CM_DEFLATE;
  // Creator system and external attributes, when the entry should record a file type.
  std::optional<std::pair<zip_uint8_t, zip_uint32_t>> attribute = std::nullopt;
  bool verzeichnis = false;
  // An encryption method (ZIP_EM_*), with a fixed password.
  std::optional<zip_uint16_t> verschluesselung = std::nullopt;
};

void baueZip(const std::filesystem::path& ziel, const std::vector<ZipTeil>& teile);

// Rewrites the local and central headers of entry `index` (central directory order).
struct Faelschung {
  std::optional<std::uint16_t> methode = std::nullopt;
  std::optional<std::uint32_t> groesse = std::nullopt;  // declared uncompressed size
  std::optional<std::string> name = std::nullopt;       // same length as the old name
};
void faelsche(const std::filesystem::path& zip, std::size_t index, const Faelschung& f);

// Flips one byte of entry `index`'s stored data.
void verderbeDaten(const std::filesystem::path& zip, std::size_t index);

}  // namespace kelvora::test
