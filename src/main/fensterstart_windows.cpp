// The window on Windows is built on WebView2, whose SDK this build does not
// have. A window run says so and ends; console runs are unaffected.
#include "main/plattform.hpp"
#include "main/uebergabe.hpp"

namespace kelvora {

int fensterStarten(const Optionen&, const std::vector<std::string>&) {
  zeigeFehler(
      "Dieser Windows-Build des Patchers hat kein Fenster: er wurde ohne das WebView2-SDK gebaut. Bitte "
      "mit --konsole starten.");
  return 2;
}

}  // namespace kelvora
