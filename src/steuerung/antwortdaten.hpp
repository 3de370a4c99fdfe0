// The data of one reply: a JSON object whose members keep the order in which
// they were first set. Values are kept encoded, so any record with a JSON form
// can go in, and a key can be added to an error reply afterwards.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/grundlagen/json.hpp"

namespace kelvora::steuerung {

class Antwortdaten {
 public:
  // Each setter replaces the value of a key that is already there.
  Antwortdaten& text(std::string_view schluessel, std::string_view wert);
  Antwortdaten& wahrheit(std::string_view schluessel, bool wert);
  // A list of texts; an empty list is written as null.
  Antwortdaten& texte(std::string_view schluessel, const std::vector<std::string>& werte);
  // Any record that has a JSON form (schreibeJson).
  template <class T>
  Antwortdaten& objekt(std::string_view schluessel, const T& wert) {
    kern::json::Schreiber s;
    schreibeJson(s, wert);
    return roh(schluessel, s.ergebnis());
  }
  Antwortdaten& roh(std::string_view schluessel, std::string json);

  bool hat(std::string_view schluessel) const;
  std::string json() const;

 private:
  std::vector<std::pair<std::string, std::string>> felder_;
};

}  // namespace kelvora::steuerung
