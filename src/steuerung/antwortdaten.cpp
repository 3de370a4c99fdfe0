/*
 * Keeps a reply's members as pairs of key and encoded JSON, in the order keys were first set.
 * Every setter encodes its value and passes it to roh, which replaces the value of an existing
 * key. json writes all pairs out as one object.
 */
#include "steuerung/antwortdaten.hpp"

#include <algorithm>

namespace kelvora::steuerung {

Antwortdaten& Antwortdaten::roh(std::string_view schluessel, std::string json) {
  auto it =
      std::find_if(felder_.begin(), felder_.end(), [&](const auto& f) { return f.first == schluessel; });
  // The value is replaced in place, so the key keeps its first position; e.g. setting a, b, then a
  // again still writes a first.
  if (it != felder_.end()) {
    it->second = std::move(json);
  } else {
    felder_.emplace_back(std::string(schluessel), std::move(json));
  }
  return *this;
}

Antwortdaten& Antwortdaten::text(std::string_view schluessel, std::string_view wert) {
  std::string aus;
  kern::json::schreibeText(aus, wert);
  return roh(schluessel, std::move(aus));
}

Antwortdaten& Antwortdaten::wahrheit(std::string_view schluessel, bool wert) {
  return roh(schluessel, wert ? "true" : "false");
}

Antwortdaten& Antwortdaten::texte(std::string_view schluessel, const std::vector<std::string>& werte) {
  if (werte.empty()) return roh(schluessel, "null");
  kern::json::Schreiber s;
  s.listeAnfang();
  for (const auto& w : werte) s.text(w);
  s.listeEnde();
  return roh(schluessel, s.ergebnis());
}

bool Antwortdaten::hat(std::string_view schluessel) const {
  return std::any_of(felder_.begin(), felder_.end(), [&](const auto& f) { return f.first == schluessel; });
}

std::string Antwortdaten::json() const {
  kern::json::Schreiber s;
  s.objektAnfang();
  // Each value goes in unchanged, just as it was encoded when it was set.
  for (const auto& [schluessel, wert] : felder_) s.schluessel(schluessel).roh(wert);
  s.objektEnde();
  return s.ergebnis();
}

}  // namespace kelvora::steuerung
