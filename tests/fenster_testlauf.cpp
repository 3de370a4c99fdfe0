// The patcher as the window tests run it: the real start sequence, with
// WebKit's automation allowed so WebDriver can act as the player, and the
// folder dialog replaced by the folder written in the file that
// KELVORA_TEST_ORDNERDATEI names (an empty or missing file: cancelled).
// With KELVORA_TEST_HALT_ORDNER and KELVORA_TEST_HALT_DATEI set, the first
// rename in that folder (the first file an installation replaces) waits: it
// writes "<HALT_DATEI>.angehalten" and goes on once <HALT_DATEI> exists, so a
// test can act while the files are being replaced.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fenster/fenster.hpp"
#include "fenster/ordner.hpp"
#include "kern/system/dateisystem.hpp"
#include "main/start.hpp"

namespace {

void halteBeimErstenErsetzen(const std::string& ordner, const std::string& marke) {
  auto p = kelvora::kern::aktuellePrimitive();
  auto umbenennen = p.Umbenennen;
  auto angehalten = std::make_shared<std::atomic<bool>>(false);
  p.Umbenennen = [=](const std::string& von, const std::string& nach) {
    const std::string drin = ordner + "/";
    if ((von.starts_with(drin) || nach.starts_with(drin)) && !angehalten->exchange(true)) {
      std::ofstream(marke + ".angehalten") << "ja\n";
      while (!std::filesystem::exists(marke)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return umbenennen(von, nach);
  };
  kelvora::kern::setzePrimitive(std::move(p));
}

}  // namespace

int main(int argc, char** argv) {
  kelvora::fenster::automatisierungErlaubt = true;
  kelvora::fenster::ordnerDialog = [](kelvora::fenster::Besitzer,
                                      std::string_view) -> kelvora::kern::Resultat<std::string> {
    const char* datei = std::getenv("KELVORA_TEST_ORDNERDATEI");
    if (datei == nullptr) return std::string();
    std::ifstream ein(datei);
    std::string ordner;
    std::getline(ein, ordner);
    return ordner;
  };
  const char* haltOrdner = std::getenv("KELVORA_TEST_HALT_ORDNER");
  const char* haltDatei = std::getenv("KELVORA_TEST_HALT_DATEI");
  if (haltOrdner != nullptr && haltDatei != nullptr) halteBeimErstenErsetzen(haltOrdner, haltDatei);
  return kelvora::starte(std::vector<std::string>(argv + 1, argv + argc));
}
