/*
 * Writes a check and an update report as JSON objects through the Schreiber; the manifest, file
 * states, patcher offer and outcome go through their own schreibeJson overloads, and a Bericht
 * nests its Pruefung.
 */
#include "kern/laeufe/berichte.hpp"
#include "kern/spielordner/dateien.hpp"

namespace kelvora::kern {

namespace {

// Writes nothing, not even the key, when `texte` is empty, so the key is absent rather than an
// empty list.
void schreibeTexte(json::Schreiber& s, std::string_view schluessel, const std::vector<std::string>& texte) {
  if (texte.empty()) return;
  s.schluessel(schluessel).listeAnfang();
  for (const std::string& t : texte) s.text(t);
  s.listeEnde();
}

}  // namespace

void schreibeJson(json::Schreiber& s, const Pruefung& p) {
  s.objektAnfang();
  s.schluessel("manifest");
  schreibeJson(s, p.Manifest);
  s.schluessel("dateien").listeAnfang();
  for (const DateiStatus& d : p.Dateien) schreibeJson(s, d);
  s.listeEnde();
  s.schluessel("update_noetig").wahrheit(p.UpdateNoetig);
  s.schluessel("signatur").text(Bezeichnung(p.Signatur));
  schreibeTexte(s, "hinweise", p.Hinweise);
  if (p.PatcherUpdate) {
    s.schluessel("patcher_update");
    schreibeJson(s, *p.PatcherUpdate);
  }
  s.objektEnde();
}

void schreibeJson(json::Schreiber& s, const Bericht& b) {
  s.objektAnfang();
  s.schluessel("pruefung");
  // A run that failed before its first check still gets the key, with null.
  if (b.Pruefung) {
    schreibeJson(s, *b.Pruefung);
  } else {
    s.null();
  }
  s.schluessel("ergebnis");
  schreibeJson(s, b.Ergebnis);
  s.schluessel("geaendert").wahrheit(b.Geaendert);
  s.schluessel("manifest_neu_geladen").wahrheit(b.NeuGeladen);
  schreibeTexte(s, "hinweise", b.Hinweise);
  s.objektEnde();
}

}  // namespace kelvora::kern
