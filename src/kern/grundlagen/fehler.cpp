/*
 * Builds and inspects error chains: each Fehler points to a shared, immutable Knoten, so copying
 * an error copies a pointer, and wrapping links the older node as Ursache. ist walks that chain
 * comparing sentinel addresses, and systemFehler builds a readable message and attaches
 * SystemFehler data that nummerIn later reads back through finde.
 */
#include "kern/grundlagen/fehler.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

// The node keeps both the sentinel's text and its address, so ist can still match it by identity
// after any wrapping.
Fehler::Fehler(const Sentinel& s)
    : knoten_(std::make_shared<const Knoten>(Knoten{std::string(s.Text), nullptr, &s, nullptr, nullptr})) {}

Fehler Fehler::neu(std::string text) {
  return Fehler(std::make_shared<const Knoten>(Knoten{std::move(text), nullptr, nullptr, nullptr, nullptr}));
}

// An empty ursache leaves Ursache null, so the chain ends at this node.
Fehler Fehler::umhuellt(std::string text, Fehler ursache) {
  return Fehler(std::make_shared<const Knoten>(
      Knoten{std::move(text), std::move(ursache.knoten_), nullptr, nullptr, nullptr}));
}

// The static empty string lets text() return a reference even for "no error".
const std::string& Fehler::text() const {
  static const std::string leer;
  return knoten_ ? knoten_->Text : leer;
}

Fehler Fehler::ursache() const { return knoten_ ? Fehler(knoten_->Ursache) : Fehler(); }

// Addresses are compared, not texts, so two sentinels with the same text stay distinct.
bool ist(const Fehler& f, const Sentinel& s) {
  for (auto k = f.knoten_.get(); k != nullptr; k = k->Ursache.get()) {
    if (k->Sentinel == &s) return true;
  }
  return false;
}

// constinit makes these ready before any dynamic initialiser runs, so another file's static code
// can already use them.
constinit const Sentinel ErrAbgebrochen{"abgebrochen"};
constinit const Sentinel ErrKeinSpielordner{"kein Orvandel-Ordner"};
constinit const Sentinel ErrKeineSchreibrechte{"keine Schreibrechte"};
constinit const Sentinel ErrAbweichung{"ZIP passt nicht zum Manifest"};
constinit const Sentinel ErrPatcherAbweichung{"Patcher-Datei passt nicht zum Manifest"};
constinit const Sentinel ErrPatcherZuAlt{"patcher zu alt"};
constinit const Sentinel ErrKeinNeuererPatcher{"das Manifest bietet keine neuere Patcher-Version an"};
constinit const Sentinel ErrKeinePruefschluessel{
    "Dieser Patcher-Build enthält keine Prüfschlüssel und nimmt deshalb kein Manifest an; bitte den "
    "veröffentlichten Patcher von " KELVORA_WEBDOMAIN_TEXT " verwenden"};
constinit const Sentinel ErrSignatur{"Das Manifest ist nicht gültig signiert"};
constinit const Sentinel ErrLaeuftBereits{
    "der Patcher läuft bereits für diesen Ordner (anderes Fenster oder Konsole); bitte warten, bis der "
    "andere Vorgang fertig ist, und dann erneut versuchen"};
constinit const Sentinel ErrBeschaeftigt{"es läuft bereits ein Vorgang"};

Fehler systemFehler(std::string_view operation, std::string_view pfad, int nummer) {
  std::string text(operation);
  if (!pfad.empty()) {
    text += ' ';
    // A file name can hold anything, escape sequences too.
    text += anzeigbar(pfad);
  }
  text += ": ";
  text += fehlerText(nummer);
  // Only the shown text escapes the path; SystemFehler keeps the raw path for code to inspect.
  return Fehler::mitDaten(std::move(text), SystemFehler{std::string(operation), std::string(pfad), nummer});
}

Fehler ausSystemaufruf(std::string_view operation, std::string_view pfad) {
  return systemFehler(operation, pfad, letzteSystemfehlernummer());
}

bool nummerIn(const Fehler& f, std::initializer_list<int> nummern) {
  // finde stops at the first SystemFehler, so a deeper one in the chain is never checked.
  const auto* s = finde<SystemFehler>(f);
  if (s == nullptr) return false;
  for (int n : nummern) {
    if (s->Nummer == n) return true;
  }
  return false;
}

}  // namespace kelvora::kern
