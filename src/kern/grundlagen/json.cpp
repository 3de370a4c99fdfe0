/*
 * Reads JSON into a Wert tree and writes JSON text. lies runs nlohmann's SAX parser over the input
 * up to the first NUL; Bauer turns each event into a node of the tree and records the failure that
 * lies returns. feld and the typed lies overloads look up members with case folding through
 * jedesFeld, and falscheArt words their type errors. Wert's destructor frees a tree with a work
 * list instead of recursion. Schreiber appends tokens to one string and keeps a flag for each open
 * level, so its calls must nest like the document, with each member value following its
 * schluessel.
 */
#include "kern/grundlagen/json.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "kern/grundlagen/utf8.hpp"

namespace kelvora::kern::json {

namespace {

// Builds our tree from nlohmann's SAX events, so that objects keep every
// member (duplicates and case variants included) in document order.
class Bauer : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The top-level value; containers are built in place inside it.
  Wert Wurzel;
  // Set once the top-level value is complete, so a later parse error means trailing input.
  bool Fertig = false;
  Lesefehler Fehler;

  bool null() override { return skalar(Wert{}); }
  bool boolean(bool b) override {
    Wert w;
    w.Art = Wert::Art::Wahrheit;
    w.Wahrheit = b;
    return skalar(std::move(w));
  }
  // Text keeps the decimal spelling for falscheArt's message.
  bool number_integer(number_integer_t n) override {
    Wert w;
    w.Art = Wert::Art::Zahl;
    w.Ganz = true;
    w.Zahl = n;
    w.Text = std::to_string(n);
    return skalar(std::move(w));
  }
  // Values above INT64_MAX are marked Gross and Ganz stays false, so an int64 read rejects them,
  // with 18446744073709551615 in the message.
  bool number_unsigned(number_unsigned_t n) override {
    Wert w;
    w.Art = Wert::Art::Zahl;
    w.Text = std::to_string(n);
    if (n <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      w.Ganz = true;
      w.Zahl = static_cast<std::int64_t>(n);
    } else {
      w.Gross = true;
    }
    return skalar(std::move(w));
  }
  // Floats keep their exact lexeme and Ganz stays false, so 1.0 and 1e3 fail an int64 read.
  bool number_float(number_float_t, const string_t& lexem) override {
    Wert w;
    w.Art = Wert::Art::Zahl;
    w.Text = lexem;
    return skalar(std::move(w));
  }
  bool string(string_t& s) override {
    Wert w;
    w.Art = Wert::Art::Text;
    w.Text = std::move(s);
    return skalar(std::move(w));
  }
  // Returning false from a callback stops sax_parse, which then returns false.
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return oeffne(Wert::Art::Objekt); }
  bool key(string_t& k) override {
    schluessel_ = std::move(k);
    return true;
  }
  bool end_object() override { return schliesse(); }
  bool start_array(std::size_t) override { return oeffne(Wert::Art::Liste); }
  bool end_array() override { return schliesse(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string text = ex.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " prefix: users see the rest.
    if (auto pos = text.find("] "); text.starts_with("[json.exception.") && pos != std::string::npos) {
      text.erase(0, pos + 2);
    }
    // With Fertig set the value was complete, so the error concerns trailing input, and the value
    // goes along with it.
    Fehler = Lesefehler{std::move(text), Fertig, {}};
    if (Fertig) Fehler.Wert = std::move(Wurzel);
    return false;
  }

 private:
  // Only the innermost open container's vector grows, and each open container is the last element
  // of its parent, so the pointers in stapel_ survive reallocation.
  Wert& platz() {
    if (stapel_.empty()) return Wurzel;
    Wert& oben = *stapel_.back();
    if (oben.Art == Wert::Art::Liste) return oben.Liste.emplace_back();
    return oben.Objekt.emplace_back(std::move(schluessel_), Wert{}).second;
  }
  bool skalar(Wert w) {
    platz() = std::move(w);
    if (stapel_.empty()) Fertig = true;
    return true;
  }
  bool oeffne(enum Wert::Art art) {
    // With MaxTiefe 512, 512 open containers are allowed and the 513th opening fails; lies then
    // returns this Fehler.
    if (stapel_.size() >= MaxTiefe) {
      Fehler = Lesefehler{"nesting deeper than " + std::to_string(MaxTiefe) + " levels", false, {}};
      return false;
    }
    Wert& w = platz();
    w.Art = art;
    stapel_.push_back(&w);
    return true;
  }
  bool schliesse() {
    stapel_.pop_back();
    if (stapel_.empty()) Fertig = true;
    return true;
  }

  std::vector<Wert*> stapel_;
  std::string schluessel_;
};

// The next character of `s` at `i` in its case-folded form, moving past it.
// Besides the ASCII letters, exactly two letters fold onto ASCII: the long s
// "ſ" onto "s" and the Kelvin sign "K" onto "k". Other bytes stay as they are.
char gefaltet(std::string_view s, std::size_t& i) {
  // In UTF-8 the long s takes two bytes and the Kelvin sign three, hence the steps; any other
  // byte, ASCII or not, is compared as it stands.
  const std::string_view rest = s.substr(i);
  if (rest.starts_with("\u017f")) {
    i += 2;
    return 's';
  }
  if (rest.starts_with("\u212a")) {
    i += 3;
    return 'k';
  }
  const char c = s[i++];
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a key of the document names the field `name` (ASCII) without regard
// to letter case, with Unicode's simple case folding as a decoder of Go applies it.
bool gleichOhneFall(std::string_view schluessel, std::string_view name) {
  // Both sides must run out together: "SIZE" and "ſize" match "size", but "sizes" does not.
  std::size_t i = 0;
  std::size_t k = 0;
  while (i < schluessel.size() && k < name.size()) {
    if (gefaltet(schluessel, i) != gefaltet(name, k)) return false;
  }
  return i == schluessel.size() && k == name.size();
}

const char* artName(const Wert& w) {
  switch (w.Art) {
    case Wert::Art::Null:
      return "null";
    case Wert::Art::Wahrheit:
      return "bool";
    case Wert::Art::Zahl:
      return "number";
    case Wert::Art::Text:
      return "string";
    case Wert::Art::Liste:
      return "array";
    case Wert::Art::Objekt:
      return "object";
  }
  return "value";
}

Fehler falscheArt(const Wert& w, std::string_view schluessel, std::string_view typ) {
  std::string was = artName(w);
  // A number names its spelling: json: cannot unmarshal number 1.5 into field "size" of type
  // int64.
  if (w.Art == Wert::Art::Zahl) was += " " + w.Text;
  return Fehler::neu("json: cannot unmarshal " + was + " into field \"" + std::string(schluessel) +
                     "\" of type " + std::string(typ));
}

// Whether freeing `w` would go down another level.
bool hatKinder(const Wert& w) { return !w.Liste.empty() || !w.Objekt.empty(); }

// Moves the children of `w` that have children themselves to `offen` and
// frees the rest, which are leaves now.
void loeseKinder(Wert& w, std::vector<Wert>& offen) {
  // A child with children moves to offen, and the vector move leaves it empty; the children left
  // are leaves, which clear frees without recursing.
  for (Wert& kind : w.Liste) {
    if (hatKinder(kind)) offen.push_back(std::move(kind));
  }
  for (auto& [name, kind] : w.Objekt) {
    if (hatKinder(kind)) offen.push_back(std::move(kind));
  }
  w.Liste.clear();
  w.Objekt.clear();
}

}  // namespace

Wert::~Wert() {
  // A leaf returns at once, and so does each empty shell left behind by a move.
  if (!hatKinder(*this)) return;
  std::vector<Wert> offen;
  loeseKinder(*this, offen);
  // Each round frees one node's leaves and queues its deeper children, so a list nested 10000 deep
  // takes 10000 rounds instead of 10000 nested calls.
  while (!offen.empty()) {
    Wert w = std::move(offen.back());
    offen.pop_back();
    loeseKinder(w, offen);
  }
}

std::expected<Wert, Lesefehler> lies(std::string_view daten) {
  // nlohmann's lexer takes a NUL byte for the end of input, which would hide
  // whatever follows it. No JSON text contains a raw NUL, so the text before
  // it is read alone and the NUL itself is the fault.
  const auto nul = daten.find('\0');
  Bauer bauer;
  const bool ok =
      nlohmann::json::sax_parse(daten.begin(), daten.begin() + std::min(nul, daten.size()), &bauer);
  if (!ok) return std::unexpected(std::move(bauer.Fehler));
  // Example: "1\0x" parses as 1, then fails with NachDemWert set and that value; a fault before
  // the NUL is reported instead.
  if (nul != std::string_view::npos) {
    return std::unexpected(
        Lesefehler{"invalid character NUL after top-level value", true, std::move(bauer.Wurzel)});
  }
  return std::move(bauer.Wurzel);
}

const Wert* feld(const Wert& objekt, std::string_view schluessel) {
  // Scanning goes on after a match, so the last one wins; an object with no members, or a value
  // that is not an object, gives nullptr.
  const Wert* treffer = nullptr;
  for (const auto& [name, wert] : objekt.Objekt) {
    if (gleichOhneFall(name, schluessel)) treffer = &wert;
  }
  return treffer;
}

Status jedesFeld(const Wert& objekt, std::string_view schluessel,
                 const std::function<Status(const Wert&)>& lies) {
  for (const auto& [name, wert] : objekt.Objekt) {
    if (gleichOhneFall(name, schluessel)) KELVORA_PRUEFE(lies(wert));
  }
  return ok();
}

Status lies(const Wert& objekt, std::string_view schluessel, std::string& ziel) {
  return jedesFeld(objekt, schluessel, [&](const Wert& w) -> Status {
    if (w.IstNull()) return ok();
    if (w.Art != Wert::Art::Text) return falscheArt(w, schluessel, "string");
    ziel = w.Text;
    return ok();
  });
}

Status lies(const Wert& objekt, std::string_view schluessel, std::int64_t& ziel) {
  return jedesFeld(objekt, schluessel, [&](const Wert& w) -> Status {
    if (w.IstNull()) return ok();
    // Ganz is false for fractions, exponents and Gross numbers, so all of them fail.
    if (w.Art != Wert::Art::Zahl || !w.Ganz) return falscheArt(w, schluessel, "int64");
    ziel = w.Zahl;
    return ok();
  });
}

Status lies(const Wert& objekt, std::string_view schluessel, bool& ziel) {
  return jedesFeld(objekt, schluessel, [&](const Wert& w) -> Status {
    if (w.IstNull()) return ok();
    if (w.Art != Wert::Art::Wahrheit) return falscheArt(w, schluessel, "bool");
    ziel = w.Wahrheit;
    return ok();
  });
}

Status lies(const Wert& objekt, std::string_view schluessel, std::vector<std::string>& ziel) {
  return jedesFeld(objekt, schluessel, [&](const Wert& w) -> Status {
    // Unlike the scalar reads, a null list empties the field.
    if (w.IstNull()) {
      ziel.clear();
      return ok();
    }
    if (w.Art != Wert::Art::Liste) return falscheArt(w, schluessel, "[]string");
    // Elements collect in neu, so a wrong element leaves ziel untouched; null elements become
    // empty strings.
    std::vector<std::string> neu;
    for (const Wert& e : w.Liste) {
      if (e.IstNull()) {
        neu.emplace_back();
      } else if (e.Art != Wert::Art::Text) {
        return falscheArt(e, schluessel, "string");
      } else {
        neu.push_back(e.Text);
      }
    }
    ziel = std::move(neu);
    return ok();
  });
}

Status erwarteObjekt(const Wert& wert, std::string_view wo) {
  if (wert.Art == Wert::Art::Objekt || wert.IstNull()) return ok();
  return falscheArt(wert, wo, "object");
}

Status erwarteListe(const Wert& wert, std::string_view wo) {
  if (wert.Art == Wert::Art::Liste || wert.IstNull()) return ok();
  return falscheArt(wert, wo, "array");
}

// ---- Writing ----------------------------------------------------------------

void schreibeText(std::string& aus, std::string_view text) {
  aus += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto [r, laenge] = dekodiereUtf8(text, i);
    // Each invalid byte becomes one U+FFFD escape.
    if (r < 0) {
      aus += "\\ufffd";
    } else if (r == '"' || r == '\\') {
      aus += '\\';
      aus += static_cast<char>(r);
    } else if (auto kurz = kurzesEscape(r); !kurz.empty()) {
      aus += kurz;
    } else if (r < 0x20 || r == '<' || r == '>' || r == '&' || r == 0x2028 || r == 0x2029) {
      aus += "\\u";
      haengeHexAn(aus, static_cast<std::uint64_t>(r), 4);
    } else {
      aus += text.substr(i, laenge);
    }
    i += laenge;
  }
  aus += '"';
}

void Schreiber::zeilenumbruch() {
  if (!einrueckung_) return;
  aus_ += '\n';
  aus_.append(2 * ebenen_.size(), ' ');
}

void Schreiber::vorWert() {
  // A value right after its key needs neither a comma nor a line break. The top level has no
  // separator, and the first entry of a level gets a line break but no comma.
  if (nachSchluessel_) {
    nachSchluessel_ = false;
    return;
  }
  if (ebenen_.empty()) return;
  if (!ebenen_.back().Leer) aus_ += ',';
  ebenen_.back().Leer = false;
  zeilenumbruch();
}

Schreiber& Schreiber::objektAnfang() {
  vorWert();
  aus_ += '{';
  ebenen_.push_back({});
  return *this;
}

Schreiber& Schreiber::listeAnfang() {
  vorWert();
  aus_ += '[';
  ebenen_.push_back({});
  return *this;
}

Schreiber& Schreiber::objektEnde() {
  // An empty container stays "{}" on one line; the level must have been opened by objektAnfang.
  const bool leer = ebenen_.back().Leer;
  ebenen_.pop_back();
  if (!leer) zeilenumbruch();
  aus_ += '}';
  return *this;
}

Schreiber& Schreiber::listeEnde() {
  const bool leer = ebenen_.back().Leer;
  ebenen_.pop_back();
  if (!leer) zeilenumbruch();
  aus_ += ']';
  return *this;
}

Schreiber& Schreiber::schluessel(std::string_view name) {
  vorWert();
  schreibeText(aus_, name);
  aus_ += einrueckung_ ? ": " : ":";
  // Makes the next value's vorWert skip its comma and line break.
  nachSchluessel_ = true;
  return *this;
}

Schreiber& Schreiber::text(std::string_view wert) {
  vorWert();
  schreibeText(aus_, wert);
  return *this;
}

Schreiber& Schreiber::zahl(std::int64_t wert) {
  vorWert();
  aus_ += std::to_string(wert);
  return *this;
}

Schreiber& Schreiber::wahrheit(bool wert) {
  vorWert();
  aus_ += wert ? "true" : "false";
  return *this;
}

Schreiber& Schreiber::null() {
  vorWert();
  aus_ += "null";
  return *this;
}

Schreiber& Schreiber::roh(std::string_view json) {
  vorWert();
  aus_ += json;
  return *this;
}

}  // namespace kelvora::kern::json
