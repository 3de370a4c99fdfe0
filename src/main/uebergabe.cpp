#include "main/uebergabe.hpp"

#include <iostream>

#include "main/plattform.hpp"

namespace kelvora {

// This build contains neither the console run nor the window yet. Both say so
// and fail, so no caller ever takes a run that did not happen for a success.

int konsoleAusfuehren(const Optionen&) {
  std::cout << "FEHLER: die Konsolenausführung ist in diesem Build noch nicht enthalten\n" << std::flush;
  return 2;
}

int fensterStarten(const Optionen&, const std::vector<std::string>&) {
  zeigeFehler("das Patcher-Fenster ist in diesem Build noch nicht enthalten");
  return 2;
}

}  // namespace kelvora
