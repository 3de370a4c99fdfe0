// JSON reading and writing with the program's conventions.
//
// Reading is lenient the way players' and publishers' files need: object keys
// match without regard to letter case, in document order, the later of
// duplicate keys wins (also across case variants), unknown keys are ignored and
// null leaves a field as it was. It is strict where it matters: integers have
// no fraction or exponent and fit int64, a value of the wrong type is a
// decoding failure, and exactly one value may stand in the input.
//
// Writing keeps the field order given, escapes "<", ">", "&", U+2028 and
// U+2029 as \u escapes, and can indent with two spaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern::json {

// Deepest nesting of arrays and objects that `lies` accepts. Real documents
// stay within a handful of levels; the bound keeps hostile ones from building
// trees that recursive code over them could not walk.
inline constexpr std::size_t MaxTiefe = 512;

// A parsed value. Objects keep every member, duplicates included, in order.
struct Wert {
  enum class Art { Null, Wahrheit, Zahl, Text, Liste, Objekt };

  Wert() = default;
  Wert(const Wert&) = default;
  Wert(Wert&&) noexcept = default;
  Wert& operator=(const Wert&) = default;
  Wert& operator=(Wert&&) noexcept = default;
  // Frees nested values without one call per level, so no depth exhausts the stack.
  ~Wert();

  Art Art = Art::Null;  // hides the type's name where it stands alone: there write `enum Wert::Art`
  bool Wahrheit = false;
  // Numbers keep their kind: an integer fits int64 (or uint64 when `Gross`).
  bool Ganz = false;
  bool Gross = false;
  std::int64_t Zahl = 0;
  std::string Text;  // text values; for numbers the lexeme
  std::vector<Wert> Liste;
  std::vector<std::pair<std::string, Wert>> Objekt;

  bool IstNull() const { return Art == Art::Null; }
};

// Decoding failures. `NachDemWert` is set when the one value was complete and
// something other than white space followed; `Wert` then holds that value, so
// a caller can judge its type before it complains about the tail.
struct Lesefehler {
  std::string Beschreibung;
  bool NachDemWert = false;
  json::Wert Wert;
};

// Parses exactly one JSON value; only white space may follow it. Nesting
// deeper than MaxTiefe is a decoding failure.
std::expected<Wert, Lesefehler> lies(std::string_view daten);

// The member for `schluessel` (letter case ignored; the last match wins), or
// nullptr when absent. `objekt` must be an object.
const Wert* feld(const Wert& objekt, std::string_view schluessel);

// Calls `lies` for every member named `schluessel` (letter case ignored) in
// document order and stops at the first failure. So a later duplicate wins,
// a null after a value leaves that value, and a duplicate of the wrong type
// fails even when a later one would fit, as a field-by-field decoder behaves.
Status jedesFeld(const Wert& objekt, std::string_view schluessel,
                 const std::function<Status(const Wert&)>& lies);

// Typed reads of a member into a field, every occurrence in document order
// (jedesFeld). Absent and null members leave the field unchanged. A member of
// the wrong type fails with a description such as
// `json: cannot unmarshal string into field "size" of type int64`.
Status lies(const Wert& objekt, std::string_view schluessel, std::string& ziel);
Status lies(const Wert& objekt, std::string_view schluessel, std::int64_t& ziel);
Status lies(const Wert& objekt, std::string_view schluessel, bool& ziel);
Status lies(const Wert& objekt, std::string_view schluessel, std::vector<std::string>& ziel);
// Checks that `wert` is an object (or null); the description names `wo`.
Status erwarteObjekt(const Wert& wert, std::string_view wo);
// Checks that `wert` is an array (or null); the description names `wo`.
Status erwarteListe(const Wert& wert, std::string_view wo);

// ---- Writing ----------------------------------------------------------------

// Appends `text` as a JSON string with the program's escaping.
void schreibeText(std::string& aus, std::string_view text);

// Builds a document in order. With `einrueckung` the layout is Go's
// MarshalIndent with two spaces: one member or element per line.
class Schreiber {
 public:
  explicit Schreiber(bool einrueckung = false) : einrueckung_(einrueckung) {}

  Schreiber& objektAnfang();
  Schreiber& objektEnde();
  Schreiber& listeAnfang();
  Schreiber& listeEnde();
  Schreiber& schluessel(std::string_view name);
  Schreiber& text(std::string_view wert);
  Schreiber& zahl(std::int64_t wert);
  Schreiber& wahrheit(bool wert);
  Schreiber& null();
  // Inserts an already encoded value.
  Schreiber& roh(std::string_view json);

  const std::string& ergebnis() const { return aus_; }

 private:
  void vorWert();
  void zeilenumbruch();

  struct Ebene {
    bool Leer = true;
  };
  std::string aus_;
  std::vector<Ebene> ebenen_;
  bool nachSchluessel_ = false;
  bool einrueckung_;
};

}  // namespace kelvora::kern::json
