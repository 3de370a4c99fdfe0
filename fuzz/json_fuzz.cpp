// JSON reading and writing: whatever the reader accepts is written, read back
// and written again to the same text, and its tree is never deeper than the
// reader's limit.
#include <cstdint>
#include <string>

#include "kern/grundlagen/json.hpp"
#include "pruefe.hpp"

namespace {

using kelvora::fuzz::pruefe;
using kelvora::kern::json::Schreiber;
using kelvora::kern::json::Wert;

// Writes `w` and returns its depth.
std::size_t schreibe(Schreiber& s, const Wert& w) {
  // Depth counts container levels: a scalar is 0, [] is 1 and [[1]] is 2.
  std::size_t tiefe = 0;
  switch (w.Art) {
    case Wert::Art::Null:
      s.null();
      break;
    case Wert::Art::Wahrheit:
      s.wahrheit(w.Wahrheit);
      break;
    case Wert::Art::Zahl:
      // A number is written from its stored text rather than reformatted, so its spelling takes
      // part in the round trip.
      s.roh(w.Text);
      break;
    case Wert::Art::Text:
      s.text(w.Text);
      break;
    case Wert::Art::Liste:
      s.listeAnfang();
      for (const Wert& kind : w.Liste) tiefe = std::max(tiefe, schreibe(s, kind));
      s.listeEnde();
      return tiefe + 1;
    case Wert::Art::Objekt:
      s.objektAnfang();
      for (const auto& [name, kind] : w.Objekt) {
        s.schluessel(name);
        tiefe = std::max(tiefe, schreibe(s, kind));
      }
      s.objektEnde();
      return tiefe + 1;
  }
  // Scalars break out of the switch and end here with depth 0.
  return 0;
}

std::string text(const Wert& w, bool einrueckung, std::size_t* tiefe = nullptr) {
  Schreiber s(einrueckung);
  const std::size_t t = schreibe(s, w);
  if (tiefe != nullptr) *tiefe = t;
  return s.ergebnis();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  auto gelesen = kelvora::kern::json::lies(kelvora::fuzz::alsText(daten, groesse));
  if (!gelesen) return 0;
  std::size_t tiefe = 0;
  // The compact text of the first read is the reference for every later write.
  const std::string erst = text(*gelesen, false, &tiefe);
  pruefe(tiefe <= kelvora::kern::json::MaxTiefe, "an accepted tree is no deeper than the limit");
  for (const bool einrueckung : {false, true}) {
    // Both the compact and the indented text must read back and write compactly to the reference,
    // so indentation may add only whitespace.
    auto wieder = kelvora::kern::json::lies(text(*gelesen, einrueckung));
    pruefe(wieder.has_value(), "what was written reads back");
    pruefe(text(*wieder, false) == erst, "reading back what was written gives the same document");
  }
  return 0;
}
