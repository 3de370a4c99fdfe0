/*
 * Tests the JSON reader and writer. `lies(text)` turns a whole document into a `Wert` tree, or
 * returns an error that carries a description, a `NachDemWert` flag and the value read so far.
 * `lies(w, key, target)` then decodes one member of that tree into a typed field. It matches keys
 * by Unicode case folding and visits every occurrence in document order. On the output side,
 * `Schreiber` builds compact or indented text through chained calls, and `schreibeText` escapes
 * single strings.
 */
#include "kern/grundlagen/json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::kern::json {
namespace {

// Parses text that must be valid. On failure it records a non-fatal failure with the error's
// description and returns an empty `Wert`, so the rest of the test still runs.
Wert liesGut(std::string_view text) {
  auto w = lies(text);
  EXPECT_TRUE(w.has_value()) << (w ? "" : w.error().Beschreibung);
  return w ? *w : Wert{};
}

TEST(JsonLesen, KeysIgnoreCaseAndTheLaterDuplicateWins) {
  // Three spellings of "name" occur. All of them are read in order, so the last one ("dritt") ends
  // up in the field. The unknown nested member is skipped.
  const Wert w = liesGut(R"({"Name":"erst","unbekannt":{"x":[1]},"NAME":"zweit","name":"dritt","Zahl":5})");
  std::string name = "vorher";
  ASSERT_TRUE(lies(w, "name", name).has_value());
  EXPECT_EQ(name, "dritt");
  std::int64_t zahl = 0;
  ASSERT_TRUE(lies(w, "zahl", zahl).has_value());
  EXPECT_EQ(zahl, 5);
  // Letter case in the Unicode sense: the long s and the Kelvin sign fold onto
  // "s" and "k"; other letters that merely look alike do not.
  std::int64_t groesse = 0;
  ASSERT_TRUE(lies(liesGut("{\"\u017fize\":3}"), "size", groesse).has_value());
  EXPECT_EQ(groesse, 3);
  std::string schluessel;
  ASSERT_TRUE(lies(liesGut("{\"\u212aey\":\"k\"}"), "key", schluessel).has_value());
  EXPECT_EQ(schluessel, "k");
  // No key here matches "size": the first differs by one letter that does not fold, the others by
  // length. An absent key succeeds and leaves `groesse` at the 3 from the previous read.
  ASSERT_TRUE(lies(liesGut("{\"\u0455ize\":4,\"siz\":5,\"sizes\":6}"), "size", groesse).has_value());
  EXPECT_EQ(groesse, 3);
  // Every member stays in document order, duplicates included.
  ASSERT_EQ(w.Objekt.size(), 5u);
  // `Objekt` keeps each member's key as written, so the third member still reads "NAME".
  EXPECT_EQ(w.Objekt[2].first, "NAME");
}

// Every occurrence counts, in document order: a later value replaces an
// earlier one, a later null leaves it, and an occurrence of the wrong type
// fails even when a later one would fit.
TEST(JsonLesen, DuplicatesAreReadInDocumentOrder) {
  // Each case lists the document, whether decoding "t" succeeds, and the text expected afterwards.
  // The starting text "vorher" shows that every case which should succeed overwrites it.
  struct {
    std::string dokument;
    bool gut;
    std::string text;
  } const faelle[] = {
      {R"({"t":"a","T":"b"})", true, "b"},  {R"({"t":"a","t":null})", true, "a"},
      {R"({"t":null,"T":"b"})", true, "b"}, {R"({"t":1,"t":"b"})", false, ""},
      {R"({"t":"a","t":1})", false, ""},    {R"({"x":1,"t":"a","y":[]})", true, "a"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.dokument);
    std::string text = "vorher";
    auto s = lies(liesGut(f.dokument), "t", text);
    EXPECT_EQ(s.has_value(), f.gut);
    if (f.gut) {
      EXPECT_EQ(text, f.text);
    }
  }
  std::int64_t zahl = 0;
  // The first occurrence, 1.5, is not an integer. Reading stops with a failure there, even though
  // the later 2 would fit.
  EXPECT_FALSE(lies(liesGut(R"({"n":1.5,"N":2})"), "n", zahl).has_value());
  ASSERT_TRUE(lies(liesGut(R"({"n":1,"N":null})"), "n", zahl).has_value());
  EXPECT_EQ(zahl, 1);
  std::vector<std::string> liste;
  // For lists, unlike the scalars above, a later null empties what an earlier occurrence filled.
  ASSERT_TRUE(lies(liesGut(R"({"l":["a"],"L":null})"), "l", liste).has_value());
  EXPECT_TRUE(liste.empty());
  ASSERT_TRUE(lies(liesGut(R"({"l":["a"],"L":["b","c"]})"), "l", liste).has_value());
  EXPECT_EQ(liste, (std::vector<std::string>{"b", "c"}));
}

TEST(JsonLesen, AbsentAndNullLeaveTheFieldAlone) {
  const Wert w = liesGut(R"({"text":null,"liste":null})");
  std::string text = "bleibt";
  std::int64_t zahl = 9;
  bool wahr = true;
  std::vector<std::string> liste = {"a"};
  EXPECT_TRUE(lies(w, "text", text).has_value());
  // A member that is missing is not an error, and the target keeps its value.
  EXPECT_TRUE(lies(w, "fehlt", zahl).has_value());
  EXPECT_TRUE(lies(w, "fehlt", wahr).has_value());
  EXPECT_EQ(text, "bleibt");
  EXPECT_EQ(zahl, 9);
  EXPECT_TRUE(wahr);
  // A null list empties the list, as a null slice would.
  EXPECT_TRUE(lies(w, "liste", liste).has_value());
  EXPECT_TRUE(liste.empty());
}

TEST(JsonLesen, IntegersAreStrict) {
  struct {
    std::string roh;
    bool gut;
    std::int64_t wert;
  } const faelle[] = {
      {"0", true, 0},
      {"-0", true, 0},
      {"42", true, 42},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"18446744073709551616", false, 0},
      {"1.0", false, 0},
      {"1e2", false, 0},
      {"1E2", false, 0},
      {"\"1\"", false, 0},
      {"true", false, 0},
      {"[1]", false, 0},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.roh);
    // Each raw text is wrapped as the value of "size", so the failure message can be checked for
    // the field's name.
    const Wert w = liesGut("{\"size\":" + f.roh + "}");
    // The value 7 is a sentinel: the check below shows that a refused value leaves the target
    // untouched.
    std::int64_t ziel = 7;
    auto s = lies(w, "size", ziel);
    EXPECT_EQ(s.has_value(), f.gut);
    EXPECT_EQ(ziel, f.gut ? f.wert : 7) << "a refused value must not change the field";
    if (!f.gut) {
      EXPECT_NE(s.error().text().find("\"size\""), std::string::npos) << s.error().text();
    }
  }
}

TEST(JsonLesen, WrongTypesAreDecodingFailures) {
  const Wert w = liesGut(R"({"text":1,"wahr":"ja","liste":"a","gemischt":["a",2],"objekt":[]})");
  std::string text;
  bool wahr = false;
  std::vector<std::string> liste;
  // The message names the JSON type, the literal value, the field in quotes, and the target type.
  EXPECT_EQ(lies(w, "text", text).fehler().text(),
            R"(json: cannot unmarshal number 1 into field "text" of type string)");
  EXPECT_FALSE(lies(w, "wahr", wahr).has_value());
  EXPECT_FALSE(lies(w, "liste", liste).has_value());
  EXPECT_FALSE(lies(w, "gemischt", liste).has_value());
  // An empty array is a list but not an object. At the root, null is accepted where an object is
  // expected.
  EXPECT_FALSE(erwarteObjekt(*feld(w, "objekt"), "objekt").has_value());
  EXPECT_TRUE(erwarteListe(*feld(w, "objekt"), "objekt").has_value());
  EXPECT_FALSE(erwarteListe(*feld(w, "text"), "text").has_value());
  EXPECT_TRUE(erwarteObjekt(w, "wurzel").has_value());
  EXPECT_TRUE(erwarteObjekt(liesGut("null"), "wurzel").has_value());
}

TEST(JsonLesen, ExactlyOneValue) {
  struct {
    std::string text;
    bool gut;
    bool nachDemWert;
  } const faelle[] = {
      {"{}", true, false},          {" \t\r\n{} \n\t\r ", true, false},
      {"\"a\"", true, false},       {"", false, false},
      {"   ", false, false},        {"{", false, false},
      {"{\"a\":1,}", false, false}, {"{} {}", false, true},
      {"{}x", false, true},         {"1 2", false, true},
      {"{}\xff", false, true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    // `NachDemWert` separates a complete first value followed by more input from a failure inside
    // the first value. "{}x" and "{}\xff" both count as input after the value.
    auto w = lies(f.text);
    ASSERT_EQ(w.has_value(), f.gut);
    if (f.gut) continue;
    EXPECT_EQ(w.error().NachDemWert, f.nachDemWert);
    EXPECT_FALSE(w.error().Beschreibung.empty());
    // The description is checked not to begin with a raw library exception text.
    EXPECT_FALSE(w.error().Beschreibung.starts_with("[json.exception")) << w.error().Beschreibung;
  }
  // The complete value is kept, so its shape can be judged before the tail.
  auto mitRest = lies(R"({"a":"b"} [])");
  ASSERT_FALSE(mitRest.has_value());
  // Although the parse fails, the error still holds the complete leading object.
  ASSERT_EQ(mitRest.error().Wert.Objekt.size(), 1u);
  EXPECT_EQ(mitRest.error().Wert.Objekt[0].second.Text, "b");
}

TEST(JsonLesen, NulByteIsNeverTheEnd) {
  using namespace std::string_literals;
  struct {
    std::string text;
    bool nachDemWert;
  } const faelle[] = {
      {"{}\0{}"s, true},
      {"{\"a\":1}\0"s, true},
      {"\0{}"s, false},
      {"{\"a\":\"x\0y\"}"s, false},
  };
  for (const auto& f : faelle) {
    // The trace shows the length, since the texts contain NUL bytes. A NUL after a complete value
    // counts as trailing input; one at the start or inside a string fails within the value.
    SCOPED_TRACE(f.text.size());
    auto w = lies(f.text);
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().NachDemWert, f.nachDemWert);
  }
}

// Arrays or objects, `tiefe` levels one inside the other.
std::string verschachtelt(std::size_t tiefe, bool objekte) {
  std::string text;
  // With depth 2 this gives "[[1]]" for arrays, or {"a":{"a":1}} for objects.
  for (std::size_t i = 0; i < tiefe; ++i) text += objekte ? "{\"a\":" : "[";
  text += "1";
  for (std::size_t i = 0; i < tiefe; ++i) text += objekte ? "}" : "]";
  return text;
}

TEST(JsonLesen, NestingBeyondTheLimitIsRefused) {
  struct Fall {
    std::size_t tiefe;
    bool objekte;
    bool gut;
  } const faelle[] = {
      {MaxTiefe, false, true},     {MaxTiefe, true, true}, {MaxTiefe + 1, false, false},
      {MaxTiefe + 1, true, false}, {400000, false, false}, {400000, true, false},
  };
  // Exactly `MaxTiefe` levels are accepted and one more is refused, both for arrays and for
  // objects. The 400000 case checks the refusal on input far past the limit.
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.tiefe << (f.objekte ? " objects" : " arrays"));
    auto w = lies(verschachtelt(f.tiefe, f.objekte));
    ASSERT_EQ(w.has_value(), f.gut);
    if (!f.gut) {
      EXPECT_EQ(w.error().Beschreibung, "nesting deeper than 512 levels");
      EXPECT_FALSE(w.error().NachDemWert);
    }
  }
  // Too deep after a complete value is still about the tail, which is never built.
  auto danach = lies("{} " + verschachtelt(400000, false));
  ASSERT_FALSE(danach.has_value());
  EXPECT_TRUE(danach.error().NachDemWert);
}

// A tree built by hand has no depth limit; freeing it must not recurse per level.
TEST(JsonWert, DeepTreesAreFreedWithoutRecursion) {
  for (const bool objekte : {false, true}) {
    SCOPED_TRACE(objekte ? "objects" : "arrays");
    Wert wurzel;
    Wert* innen = &wurzel;
    // Builds one million single-child levels. `innen` always points at the newest child, whose own
    // vectors are the only ones grown next, so growing them never moves a `Wert` that is already
    // linked into the tree.
    for (int i = 0; i < 1000000; ++i) {
      innen->Art = objekte ? Wert::Art::Objekt : Wert::Art::Liste;
      innen = objekte ? &innen->Objekt.emplace_back("a", Wert{}).second : &innen->Liste.emplace_back();
    }
    // Moving the tree out must leave both containers of the source empty.
    Wert verschoben = std::move(wurzel);
    EXPECT_TRUE(wurzel.Liste.empty() && wurzel.Objekt.empty());
    verschoben = Wert{};  // the old tree goes here
    EXPECT_TRUE(verschoben.IstNull());
  }
}

TEST(JsonSchreiben, EscapesLikeGo) {
  struct {
    std::string ein, aus;
  } const faelle[] = {
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"quote\" back\\", R"("quote\" back\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"Grüße – „x“ \U0001F600", "\"Grüße – „x“ \U0001F600\""},
      {"\xff", R"("\ufffd")"},
      {"a\xc3", R"("a\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\x7f", "\"\x7f\""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.aus);
    std::string aus;
    schreibeText(aus, f.ein);
    EXPECT_EQ(aus, f.aus);
  }
}

TEST(JsonSchreiben, CompactAndIndentedLayout) {
  // Each call returns the writer itself, so one lambda drives the same sequence of calls on both
  // layouts.
  auto baue = [](Schreiber& s) {
    s.objektAnfang().schluessel("a").zahl(1).schluessel("liste").listeAnfang().zahl(-2).text("x").listeEnde();
    s.schluessel("leer").objektAnfang().objektEnde().schluessel("keine").listeAnfang().listeEnde();
    s.schluessel("innen").objektAnfang().schluessel("w").wahrheit(true).schluessel("n").null().objektEnde();
    s.objektEnde();
  };
  Schreiber kompakt;
  baue(kompakt);
  EXPECT_EQ(kompakt.ergebnis(),
            R"({"a":1,"liste":[-2,"x"],"leer":{},"keine":[],"innen":{"w":true,"n":null}})");
  // With `true`, each nesting level is indented by two spaces. Empty containers still print as {}
  // and [].
  Schreiber eingerueckt(true);
  baue(eingerueckt);
  EXPECT_EQ(eingerueckt.ergebnis(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"liste\": [\n"
            "    -2,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"leer\": {},\n"
            "  \"keine\": [],\n"
            "  \"innen\": {\n"
            "    \"w\": true,\n"
            "    \"n\": null\n"
            "  }\n"
            "}");
  // What is written reads back.
  EXPECT_TRUE(lies(eingerueckt.ergebnis()).has_value());
}

TEST(JsonSchreiben, TopLevelListAndRawValues) {
  Schreiber s(true);
  // `roh` inserts its text verbatim, without re-indenting it, while `text` escapes "<" as usual.
  s.listeAnfang().roh(R"({"x":1})").text("<").listeEnde();
  EXPECT_EQ(s.ergebnis(), "[\n  {\"x\":1},\n  \"\\u003c\"\n]");
}

}  // namespace
}  // namespace kelvora::kern::json
