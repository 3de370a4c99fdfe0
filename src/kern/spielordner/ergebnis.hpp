// The record of what a run did to the client files.
#pragma once

#include <string>
#include <vector>

#include "kern/grundlagen/json.hpp"

namespace kelvora::kern {

// What a run changed: client file names per kind of change.
struct Ergebnis {
  std::vector<std::string> Ersetzt = {};
  std::vector<std::string> NeuAngelegt = {};
  std::vector<std::string> Gesichert = {};
  std::vector<std::string> Wiederhergest = {};
  std::vector<std::string> Entfernt = {};

  bool operator==(const Ergebnis&) const = default;
};
// JSON form: every key written, an empty list as null.
void schreibeJson(json::Schreiber& s, const Ergebnis& e);

}  // namespace kelvora::kern
