// ZIP staging against a real manifest: a refused package leaves no staged
// file behind, an accepted one stages exactly the manifest's files with the
// manifest's content, and removing the staged files leaves the folder empty.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/hash_datei.hpp"
#include "kern/spielordner/zip.hpp"
#include "pruefe.hpp"

namespace {

using kelvora::fuzz::pruefe;
namespace kern = kelvora::kern;

// The manifest the seed packages were made for: each file holds its own name
// and a line feed.
kern::Manifest manifest() {
  kern::Manifest m;
  for (const std::string_view name : kern::ErlaubteDateien) {
    const std::string inhalt = std::string(name) + "\n";
    kern::Sha256 h;
    h.fuettere(inhalt);
    m.Files.push_back({std::string(name), h.hex(), static_cast<std::int64_t>(inhalt.size())});
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  static const kern::Manifest m = manifest();
  const std::string& basis = kelvora::fuzz::arbeitsordner();
  const std::string zip = basis + "/paket.zip";
  const std::string ordner = basis + "/client";
  std::filesystem::create_directories(ordner);
  {
    std::ofstream aus(zip, std::ios::binary | std::ios::trunc);
    aus.write(reinterpret_cast<const char*>(daten), static_cast<std::streamsize>(groesse));
  }

  auto g = kern::EntpackeGeprueft(zip, m, ordner);
  if (!g) {
    pruefe(kelvora::fuzz::inhaltVon(ordner).empty(), "a refused package leaves no staged file");
    return 0;
  }
  pruefe(g->size() == m.Files.size(), "every manifest file is staged");
  for (const kern::Datei& d : m.Files) {
    pruefe(g->contains(d.Name), "a staged file for each manifest file");
    auto h = kern::HashDatei(g->at(d.Name));
    pruefe(h && h->SHA256 == d.SHA256 && h->Bytes == d.Size, "staged content is what the manifest names");
  }
  g->Entferne();
  pruefe(kelvora::fuzz::inhaltVon(ordner).empty(), "removing the staged files leaves nothing");
  return 0;
}
