// Rolling back the replacements of a failed installation run.
#pragma once

#include <string>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// One file's replacement within one installation run.
struct Schritt {
  std::string Name;
  std::string Ziel;
  bool BakNeu = false;     // this run moved the existing file to the backup
  bool FehlteNeu = false;  // this run created the marker
  std::string Alt;         // where this run moved the existing file, if it did
  bool Gesetzt = false;    // the staged file is in place
};

// `err`, completed with what the rollback of `schritte` achieved.
Fehler mitZuruecklegen(const Fehler& err, const std::vector<Schritt>& schritte);
// Undoes the steps, last first, never stopping early; returns what could not be put back.
std::vector<std::string> zuruecklegen(const std::vector<Schritt>& schritte);

}  // namespace kelvora::kern
