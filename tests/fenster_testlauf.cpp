// The patcher as the window tests run it: the real start sequence, with
// WebKit's automation allowed so WebDriver can act as the player, and the
// folder dialog replaced by the folder written in the file that
// KELVORA_TEST_ORDNERDATEI names (an empty or missing file: cancelled).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fenster/dialoge.hpp"
#include "fenster/fenster.hpp"
#include "main/start.hpp"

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
  return kelvora::starte(std::vector<std::string>(argv + 1, argv + argc));
}
