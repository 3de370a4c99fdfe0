#include "main/start.hpp"

#include <iostream>
#include <memory>

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/ausgangscode.hpp"
#include "kern/grundlagen/format.hpp"
#include "main/fensterstart.hpp"
#include "main/hintergrund.hpp"
#include "main/optionen.hpp"
#include "main/plattform.hpp"
#include "main/uebergabe.hpp"

namespace kelvora {

std::function<std::string()> eigeneExe = exePfad;
std::function<std::unique_ptr<Hintergrundaufraeumen>(const std::string& exe)> hintergrundAufraeumen =
    [](const std::string& exe) { return std::make_unique<Hintergrundaufraeumen>(exe); };

int konsoleStarten(const std::vector<std::string>& args) {
  auto o = liesOptionen(args, std::cout);
  if (!o) {
    std::cout << kern::format("FEHLER: %v\n", o.error()) << std::flush;
    return kern::alsZahl(kern::Ausgangscode::Fehler);
  }
  if (o->Version) {
    std::cout << kern::format("Kelvora-Patcher %s\n", kern::PatcherVersion) << std::flush;
    return kern::alsZahl(kern::Ausgangscode::Fertig);
  }
  return konsoleAusfuehren(*o);
}

int starte(const std::vector<std::string>& args) {
  // A probe run of a freshly downloaded copy asks only for --version and must
  // not touch what lies beside the executable.
  // The clean-up ends with this function: stopped between its attempts, so
  // the run's end never waits out its pauses.
  std::unique_ptr<Hintergrundaufraeumen> aufraeumen;
  if (!versionGewuenscht(args) && hintergrundAufraeumen) aufraeumen = hintergrundAufraeumen(eigeneExe());

  if (konsoleGewuenscht(args)) {
    const bool neueKonsole = konsoleAnbinden();
    const int code = konsoleStarten(args);
    if (neueKonsole) {
      // Keeps a console opened only for this run readable until the user is done.
      std::cout << "Eingabetaste zum Beenden …" << std::flush;
      std::string zeile;
      std::getline(std::cin, zeile);
    }
    return code;
  }

  std::ostream verworfen(nullptr);
  auto o = liesOptionen(args, verworfen);
  if (!o) {
    zeigeFehler(o.error().text());
    return kern::alsZahl(kern::Ausgangscode::Fehler);
  }
  return fensterStarten(*o, args);
}

}  // namespace kelvora
