// The settings file: any content loads (damage reads as empty settings), what
// loaded saves and loads back unchanged, and a save leaves no temporary file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/einstellungen/konfigsperre.hpp"
#include "pruefe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  using kelvora::fuzz::pruefe;
  namespace kern = kelvora::kern;
  // The folder is cleared and recreated for each input, so files left by an earlier input cannot
  // reach the listing check at the end.
  const std::string ordner = kelvora::fuzz::arbeitsordner() + "/KelvoraGermany";
  const std::string pfad = ordner + "/patcher.json";
  std::filesystem::remove_all(ordner);
  std::filesystem::create_directories(ordner);
  {
    // The stream closes at the end of this scope, so the bytes are on disk before LadeKonfig reads
    // them.
    std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
    aus.write(reinterpret_cast<const char*>(daten), static_cast<std::streamsize>(groesse));
  }

  auto geladen = kern::LadeKonfig(pfad);
  pruefe(geladen.has_value(), "any settings file loads");
  for (const std::string& id : geladen->GesperrteHaupt) {
    // Each blocked ID must be valid and must also be reported by HauptGesperrt.
    pruefe(kern::istSchluesselID(id) && geladen->HauptGesperrt(id), "only valid IDs are blocked");
  }
  pruefe(geladen->Speichere(pfad).has_value(), "loaded settings save");
  auto wieder = kern::LadeKonfig(pfad);
  pruefe(wieder.has_value() && *wieder == *geladen, "saved settings load back unchanged");

  // inhaltVon sorts the names, so this expected text must list them in sorted order: the settings
  // file, one marker per blocked ID, then the lock file.
  std::string erwartet = "patcher.json\n";
  for (const std::string& id : geladen->GesperrteHaupt) {
    erwartet += std::filesystem::path(kern::SperrMarkierung(pfad, id)).filename().string() + "\n";
  }
  erwartet += "patcher.json" + std::string(kern::KonfigsperreEndung) + "\n";
  pruefe(kelvora::fuzz::inhaltVon(ordner) == erwartet,
         "a save leaves the file, its markers and the settings lock's file, nothing else");
  return 0;
}
