/*
 * Writes the record of a run as a JSON object with one key per kind of change, in the order of the
 * struct's fields.
 */
#include "kern/spielordner/ergebnis.hpp"

#include "kern/spielordner/installieren.hpp"

namespace kelvora::kern {

namespace {

void schreibeNamen(json::Schreiber& s, std::string_view schluessel, const std::vector<std::string>& namen) {
  s.schluessel(schluessel);
  // An empty list becomes null rather than [], so every key is present in the output.
  if (namen.empty()) {
    s.null();
    return;
  }
  s.listeAnfang();
  for (const auto& name : namen) s.text(name);
  s.listeEnde();
}

}  // namespace

void schreibeJson(json::Schreiber& s, const Ergebnis& e) {
  s.objektAnfang();
  schreibeNamen(s, "ersetzt", e.Ersetzt);
  schreibeNamen(s, "neu_angelegt", e.NeuAngelegt);
  schreibeNamen(s, "gesichert", e.Gesichert);
  schreibeNamen(s, "wiederhergestellt", e.Wiederhergest);
  schreibeNamen(s, "entfernt", e.Entfernt);
  s.objektEnde();
}

}  // namespace kelvora::kern
