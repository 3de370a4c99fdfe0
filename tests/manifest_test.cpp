/*
 * Exercises manifest parsing and writing with GoogleTest. Small builders assemble JSON text for a
 * valid manifest with chosen members replaced, dropped or added. Each test feeds that text to
 * ParseManifest or ParseManifestFuer and compares either the parsed fields or the exact error
 * text. The table test fixes the limits on size, trailing data, nesting, names, hashes, sizes and
 * notes, and it fixes which rule is reported first when several fail. The remaining tests cover
 * key case and duplicates, the too-old-patcher error and its offer, the offer keys for each
 * system, version comparison, whole-text patterns and a write-then-read round trip through
 * schreibeJson.
 */
#include "kern/echtheit/manifest.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {
namespace {

// Two distinct lowercase 64-character digests: both pass the SHA-256 check, and entries built from
// them can be told apart when compared.
const std::string hashA(64, 'a');
const std::string hashB(64, 'b');

// Builds one file entry object. The size is inserted as a number, so zero, negative and over-limit
// sizes can be written to test the bounds.
std::string datei(std::string_view name, std::string_view sha, std::int64_t size) {
  return format(R"({"name":"%s","sha256":"%s","size":%d})", name, sha, size);
}

// Lower-cases byte by byte; the cast to unsigned char keeps tolower defined for bytes above 0x7F.
// Used to build a patcher name that differs from the required one only in case.
std::string inKlein(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Upper-cases a key, so a second occurrence can be added that differs from the first only in case.
std::string inGross(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The key of this build's offer; the cases below hold for either system.
const std::string angebot(PatcherSchluessel(EigenesZielsystem));

// An offer whose name is the one PatcherName derives for the version, with hashB and a default
// size of 1000, so cases vary only the version and size.
std::string patcher(std::string_view version, std::int64_t size = 1000) {
  return format(R"({"version":"%s","name":"%s","sha256":"%s","size":%d})", version, PatcherName(version),
                hashB, size);
}

// The offer with a "notes" member of raw JSON.
std::string patcherMitNotes(std::string_view version, std::string_view notes) {
  std::string p = patcher(version);
  // Removes the closing brace of the offer built by patcher() so another member can be appended
  // before it is closed again.
  p.pop_back();
  return p + R"(,"notes":)" + std::string(notes) + "}";
}

// Concatenates the text mal times. With a two-byte character such as ä the result has mal
// characters but twice as many bytes, which lets the notes limit be tested in characters rather
// than bytes.
std::string wiederholt(std::string_view text, std::size_t mal) {
  std::string ergebnis;
  for (std::size_t i = 0; i < mal; ++i) ergebnis += text;
  return ergebnis;
}

// `tiefe` arrays, one inside the other.
std::string verschachtelt(std::size_t tiefe) { return std::string(tiefe, '[') + std::string(tiefe, ']'); }

// The version one patch level above the running patcher.
std::string naechsteVersion() {
  // Copies the version so the last dot can be located and the number after it parsed.
  std::string v(PatcherVersion);
  const auto punkt = v.rfind('.');
  // Keeps everything up to and including the last dot, then appends the last number plus one:
  // "1.4.2" becomes "1.4.3", and "1.4.9" becomes "1.4.10".
  return v.substr(0, punkt + 1) + std::to_string(std::stoi(v.substr(punkt + 1)) + 1);
}

// A valid manifest with some members replaced (raw JSON), removed (nullopt) or added.
using Aenderungen = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Starts from seven members in a fixed order and applies each change in turn. A key that matches
// an existing entry exactly, case included, has its value replaced in place; any other key is
// appended at the end; a nullopt value drops the member when the text is built. Because matching
// is exact, a change keyed "Release" adds a second member after "release", which is how the
// duplicate and case tests produce repeated keys.
std::string manifestMit(const Aenderungen& aenderungen = {}) {
  std::vector<std::pair<std::string, std::optional<std::string>>> felder = {
      {"schema", "1"},
      {"release", R"("2024.05-1")"},
      {"created", R"("2024-05-01T10:00:00Z")"},
      {"client", R"("zan5")"},
      {"min_patcher", format("%q", std::string(PatcherVersion))},
      {"zip", datei("paket.zip", hashA, 4096)},
      {"files", "[" + datei("ovhost.txt", hashA, 10) + "," + datei("ovlex_us.txt", hashB, 20) + "]"},
  };
  for (const auto& [schluessel, roh] : aenderungen) {
    auto it =
        std::find_if(felder.begin(), felder.end(), [&](const auto& f) { return f.first == schluessel; });
    if (it != felder.end()) {
      // Replacing keeps the member's position, and a later change to the same key overwrites an
      // earlier one, so each key in the list appears at most once in the output.
      it->second = roh;
    } else {
      felder.emplace_back(schluessel, roh);
    }
  }
  std::string text = "{";
  for (const auto& [schluessel, roh] : felder) {
    // A dropped member leaves no comma behind, because the separator is written only once the text
    // holds more than the opening brace.
    if (!roh) continue;
    if (text.size() > 1) text += ",";
    // %q writes the key as a quoted string, while the value goes in raw so cases can supply any
    // JSON, well formed or not.
    text += format("%q:%s", schluessel, *roh);
  }
  return text + "}";
}

// Pads with trailing blanks to exactly laenge bytes. Trailing white space is accepted, so this
// reaches the size limit without changing the content.
std::string aufLaenge(std::string text, std::size_t laenge) {
  text.resize(laenge, ' ');
  return text;
}

// Shared tail of the unsupported-schema message; each case puts "Manifest-Schema" and the number
// it expects in front of it.
const std::string schemaText =
    "wird nicht unterstützt (erwartet 1); bitte neuen Patcher von " + std::string(Webdomain) + " laden";
// The allowed file names as they appear in the rejection message, in that order.
const std::string erlaubt = "ovlex_us.txt, ovrun_us.txt, ovhost.txt, ovstr_us.txt";
// Start of every decoding failure. Cases that expect it compare only this prefix, because the JSON
// reader's own description follows it.
constexpr std::string_view keinJson = "Manifest ist kein gültiges JSON: ";
constexpr std::string_view datenDanach = "Manifest enthält Daten nach dem JSON-Objekt";

// One table row: a label for SCOPED_TRACE, the document text and the expected outcome.
struct Fall {
  std::string name;
  std::string dokument;
  // Empty: accepted. Ending in ": ": the message begins with it (the JSON reader's own words follow).
  std::string fehler;
};

// Besides single rules, several rows fix which fault wins when two are present: size before
// decoding, wrong type before trailing data, schema before every other field, release before
// client, and a field error before a null offer.
TEST(ParseManifest, RulesAndTheirMessages) {
  // The limit counts raw bytes. A manifest padded to exactly 65536 bytes passes and one padded to
  // 65537 fails. 65537 opening braces give this message rather than a nesting error, so size is
  // judged before any decoding.
  const std::string zuGross = "Manifest ist größer als 65536 Bytes";
  // Depth faults come from the JSON reader and carry its prefix. json::MaxTiefe - 1 arrays inside
  // the manifest object pass while json::MaxTiefe fail, so the enclosing object counts as one
  // level.
  const std::string zuTief = std::string(keinJson) + "nesting deeper than 512 levels";
  // Rows that expect only the decoding prefix cover type mismatches: a schema of 1.0, 1e0 or "1",
  // a size written as 1e3, zip given as a string, files as an object, or an integer beyond int64.
  // A JSON null anywhere reads as an empty value, which is why the document "null" reports schema
  // 0.
  const Fall faelle[] = {
      {"valid", manifestMit(), ""},
      {"exactly the size limit", aufLaenge(manifestMit(), 65536), ""},
      {"one byte over the limit", aufLaenge(manifestMit(), 65537), zuGross},
      {"over the limit is refused before decoding", std::string(65537, '{'), zuGross},
      {"trailing white space", manifestMit() + "\n  \t\r\n", ""},
      {"second object after it", manifestMit() + "\n{}", std::string(datenDanach)},
      {"stray letters after it", manifestMit() + " abc", std::string(datenDanach)},
      {"unreadable tail", manifestMit() + "\xff", std::string(datenDanach)},
      {"NUL byte and more after it", manifestMit() + std::string(1, '\0') + "{}", std::string(datenDanach)},
      {"empty document", "", std::string(keinJson)},
      {"only white space", "  \n", std::string(keinJson)},
      {"syntax error", "{\"schema\":1,", std::string(keinJson)},
      {"not an object", "[1,2]", std::string(keinJson)},
      {"wrong type is judged before the tail", "\"text\" {}", std::string(keinJson)},
      {"null document is an empty manifest", "null", "Manifest-Schema 0 " + schemaText},
      {"no schema", manifestMit({{"schema", std::nullopt}}), "Manifest-Schema 0 " + schemaText},
      {"schema 2 before anything else",
       manifestMit({{"schema", "2"}, {"release", "5"}, {"files", "{}"}, {"min_patcher", "\"x\""}}),
       "Manifest-Schema 2 " + schemaText},
      {"schema with fraction", manifestMit({{"schema", "1.0"}}), std::string(keinJson)},
      {"schema with exponent", manifestMit({{"schema", "1e0"}}), std::string(keinJson)},
      {"schema as text", manifestMit({{"schema", "\"1\""}}), std::string(keinJson)},
      {"schema beyond int64", manifestMit({{"schema", "9223372036854775808"}}), std::string(keinJson)},
      {"size beyond int64",
       manifestMit({{"zip", R"({"name":"a.zip","sha256":")" + hashA + R"(","size":1e3})"}}),
       std::string(keinJson)},
      {"min_patcher with leading zero", manifestMit({{"min_patcher", R"("01.0.0")"}}),
       R"(Manifest: ungültige Mindestversion "01.0.0")"},
      {"min_patcher with two parts", manifestMit({{"min_patcher", R"("1.0")"}}),
       R"(Manifest: ungültige Mindestversion "1.0")"},
      {"min_patcher too large", manifestMit({{"min_patcher", R"("100000.0.0")"}}),
       R"(Manifest: ungültige Mindestversion "100000.0.0")"},
      {"min_patcher with line feed", manifestMit({{"min_patcher", R"("1.0.0\n")"}}),
       R"(Manifest: ungültige Mindestversion "1.0.0\n")"},
      {"min_patcher missing", manifestMit({{"min_patcher", std::nullopt}}),
       R"(Manifest: ungültige Mindestversion "")"},
      {"min_patcher 0.0.0", manifestMit({{"min_patcher", R"("0.0.0")"}}), ""},
      {"keys ignore letter case", manifestMit({{"release", std::nullopt}, {"Release", R"("R1")"}}), ""},
      {"later duplicate wins across case",
       manifestMit({{"release", R"("bad name")"}, {"RELEASE", R"("R2")"}}), ""},
      {"earlier valid duplicate loses", manifestMit({{"release", R"("R2")"}, {"RELEASE", R"("bad name")"}}),
       R"(Manifest: ungültige Release-Kennung "bad name")"},
      {"unknown key ignored", manifestMit({{"kommentar", R"({"beliebig":[1,2,3]})"}}), ""},
      {"release missing", manifestMit({{"release", std::nullopt}}),
       R"(Manifest: ungültige Release-Kennung "")"},
      {"release starting with dot", manifestMit({{"release", R"(".r")"}}),
       R"(Manifest: ungültige Release-Kennung ".r")"},
      {"release of 64 characters", manifestMit({{"release", "\"" + std::string(64, 'r') + "\""}}), ""},
      {"release of 65 characters", manifestMit({{"release", "\"" + std::string(65, 'r') + "\""}}),
       "Manifest: ungültige Release-Kennung \"" + std::string(65, 'r') + "\""},
      {"release checked before client", manifestMit({{"release", R"("")"}, {"client", R"("x")"}}),
       R"(Manifest: ungültige Release-Kennung "")"},
      {"created with offset", manifestMit({{"created", R"("2024-05-01T10:00:00+02:00")"}}), ""},
      {"created with fraction", manifestMit({{"created", R"("2024-05-01T08:00:00.5Z")"}}), ""},
      {"created with blank and no zone", manifestMit({{"created", R"("2024-05-01 10:00:00")"}}),
       R"(Manifest: ungültiges Erstellungsdatum "2024-05-01 10:00:00")"},
      {"client in capitals", manifestMit({{"client", R"("ZAN5")"}}),
       R"(Manifest: Client "ZAN5" wird nicht unterstützt (nur zan5))"},
      {"zip name in capitals", manifestMit({{"zip", datei("paket.ZIP", hashA, 1)}}),
       R"(Manifest: ungültiger ZIP-Name "paket.ZIP")"},
      {"zip name without label", manifestMit({{"zip", datei(".zip", hashA, 1)}}),
       R"(Manifest: ungültiger ZIP-Name ".zip")"},
      {"zip missing", manifestMit({{"zip", std::nullopt}}), R"(Manifest: ungültiger ZIP-Name "")"},
      {"zip hash upper case", manifestMit({{"zip", datei("a.zip", std::string(64, 'A'), 1)}}),
       "Manifest: ZIP-Prüfsumme ist kein SHA-256 (64 Kleinbuchstaben-Hexziffern)"},
      {"zip hash too short", manifestMit({{"zip", datei("a.zip", std::string(63, 'a'), 1)}}),
       "Manifest: ZIP-Prüfsumme ist kein SHA-256 (64 Kleinbuchstaben-Hexziffern)"},
      {"zip size 0", manifestMit({{"zip", datei("a.zip", hashA, 0)}}), "Manifest: ungültige ZIP-Größe 0"},
      {"zip size 1", manifestMit({{"zip", datei("a.zip", hashA, 1)}}), ""},
      {"zip size at limit", manifestMit({{"zip", datei("a.zip", hashA, 268435456)}}), ""},
      {"zip size over limit", manifestMit({{"zip", datei("a.zip", hashA, 268435457)}}),
       "Manifest: ungültige ZIP-Größe 268435457"},
      {"zip size negative", manifestMit({{"zip", datei("a.zip", hashA, -5)}}),
       "Manifest: ungültige ZIP-Größe -5"},
      {"zip not an object", manifestMit({{"zip", R"("a.zip")"}}), std::string(keinJson)},
      {"files empty", manifestMit({{"files", "[]"}}), "Manifest: keine Dateien angegeben"},
      {"files missing", manifestMit({{"files", std::nullopt}}), "Manifest: keine Dateien angegeben"},
      {"files not a list", manifestMit({{"files", datei("ovhost.txt", hashA, 1)}}), std::string(keinJson)},
      {"all four files",
       manifestMit({{"files", "[" + datei("ovstr_us.txt", hashA, 1) + "," + datei("ovrun_us.txt", hashA, 1) +
                                  "," + datei("ovlex_us.txt", hashA, 1) + "," +
                                  datei("ovhost.txt", hashA, 268435456) + "]"}}),
       ""},
      {"file name case counts", manifestMit({{"files", "[" + datei("OVHOST.TXT", hashA, 1) + "]"}}),
       R"(Manifest: Datei "OVHOST.TXT" ist nicht erlaubt (erlaubt: )" + erlaubt + ")"},
      {"file with folder part", manifestMit({{"files", "[" + datei("../ovhost.txt", hashA, 1) + "]"}}),
       R"(Manifest: Datei "../ovhost.txt" ist nicht erlaubt (erlaubt: )" + erlaubt + ")"},
      {"file named twice",
       manifestMit(
           {{"files", "[" + datei("ovhost.txt", hashA, 1) + "," + datei("ovhost.txt", hashB, 2) + "]"}}),
       R"(Manifest: Datei "ovhost.txt" doppelt)"},
      {"file hash upper case",
       manifestMit({{"files", "[" + datei("ovhost.txt", std::string(64, 'F'), 1) + "]"}}),
       "Manifest: Prüfsumme von ovhost.txt ist kein SHA-256"},
      {"file size 0", manifestMit({{"files", "[" + datei("ovhost.txt", hashA, 0) + "]"}}),
       "Manifest: ungültige Größe 0 für ovhost.txt"},
      {"file size over limit", manifestMit({{"files", "[" + datei("ovhost.txt", hashA, 268435457) + "]"}}),
       "Manifest: ungültige Größe 268435457 für ovhost.txt"},
      {"first entry fully checked before the next",
       manifestMit({{"files", "[" + datei("ovhost.txt", "x", 1) + "," + datei("fremd.txt", hashA, 1) + "]"}}),
       "Manifest: Prüfsumme von ovhost.txt ist kein SHA-256"},
      {"file entry null is an empty entry", manifestMit({{"files", "[null]"}}),
       R"(Manifest: Datei "" ist nicht erlaubt (erlaubt: )" + erlaubt + ")"},
      {"no patcher key", manifestMit(), ""},
      {"patcher null", manifestMit({{angebot, "null"}}),
       "Manifest: Eintrag " + angebot + " ist kein Objekt mit version, name, sha256 und size"},
      {"patcher null after a field error", manifestMit({{angebot, "null"}, {"client", R"("zan6")"}}),
       R"(Manifest: Client "zan6" wird nicht unterstützt (nur zan5))"},
      {"patcher as text", manifestMit({{angebot, R"("neu")"}}), std::string(keinJson)},
      {"patcher valid", manifestMit({{angebot, patcher("1.2.0")}}), ""},
      {"patcher name in lower case",
       manifestMit({{angebot, format(R"({"version":"1.2.0","name":"%s","sha256":"%s","size":5})",
                                     inKlein(PatcherName("1.2.0")), hashB)}}),
       format("Manifest: Patcher-Datei %q muss %s heißen", inKlein(PatcherName("1.2.0")),
              PatcherName("1.2.0"))},
      {"patcher version invalid", manifestMit({{angebot, patcher("1.2")}}),
       R"(Manifest: ungültige Patcher-Version "1.2")"},
      {"patcher hash invalid",
       manifestMit({{angebot, format(R"({"version":"1.2.0","name":"%s","sha256":"ab","size":5})",
                                     PatcherName("1.2.0"))}}),
       "Manifest: Prüfsumme des Patchers ist kein SHA-256"},
      {"patcher size at limit", manifestMit({{angebot, patcher("1.2.0", 67108864)}}), ""},
      {"patcher size over limit", manifestMit({{angebot, patcher("1.2.0", 67108865)}}),
       "Manifest: ungültige Patcher-Größe 67108865"},
      {"patcher size 0", manifestMit({{angebot, patcher("1.2.0", 0)}}),
       "Manifest: ungültige Patcher-Größe 0"},
      {"nesting at the depth limit in an unknown key",
       manifestMit({{"tief", verschachtelt(json::MaxTiefe - 1)}}), ""},
      {"nesting one level too deep", manifestMit({{"tief", verschachtelt(json::MaxTiefe)}}), zuTief},
      // Within the size limit a document nests about 32,000 levels deep.
      {"nesting 32000 levels deep", verschachtelt(32000), zuTief},
      // What is new, for the players: plain text of bounded length, for the
      // release and for an offered patcher alike.
      {"notes absent", manifestMit({{"notes", std::nullopt}}), ""},
      {"notes with line breaks, umlauts and quotes",
       manifestMit({{"notes", R"("Neue Inselnamen.\nÄnderungen an „Zan5“ & Tippfehler – behoben.")"}}), ""},
      {"notes of 2000 umlauts", manifestMit({{"notes", "\"" + wiederholt("ä", 2000) + "\""}}), ""},
      {"notes one character too long", manifestMit({{"notes", "\"" + wiederholt("ä", 2001) + "\""}}),
       "Manifest: Hinweise sind länger als 2000 Zeichen"},
      {"notes with a tab", manifestMit({{"notes", R"("a\tb")"}}),
       "Manifest: Hinweise enthalten das nicht druckbare Zeichen U+0009"},
      {"notes with a carriage return", manifestMit({{"notes", R"("a\r\nb")"}}),
       "Manifest: Hinweise enthalten das nicht druckbare Zeichen U+000D"},
      {"notes with an escape sequence", manifestMit({{"notes", R"("\u001b[31mrot")"}}),
       "Manifest: Hinweise enthalten das nicht druckbare Zeichen U+001B"},
      {"notes with a bidi override", manifestMit({{"notes", R"("a\u202eb")"}}),
       "Manifest: Hinweise enthalten das nicht druckbare Zeichen U+202E"},
      {"notes with markup", manifestMit({{"notes", R"("<b>neu</b>")"}}),
       "Manifest: Hinweise enthalten Markup (< oder >)"},
      {"notes not a text", manifestMit({{"notes", "[]"}}), std::string(keinJson)},
      {"patcher notes too long",
       manifestMit({{angebot, patcherMitNotes("1.2.0", "\"" + wiederholt("x", 2001) + "\"")}}),
       "Manifest: Patcher-Hinweise sind länger als 2000 Zeichen"},
      {"patcher notes with a control character",
       manifestMit({{angebot, patcherMitNotes("1.2.0", R"("a\u0007")")}}),
       "Manifest: Patcher-Hinweise enthalten das nicht druckbare Zeichen U+0007"},
      {"patcher notes", manifestMit({{angebot, patcherMitNotes("1.2.0", R"("Schneller.")")}}), ""},
      {"offer nested 32000 levels deep for a too old patcher",
       manifestMit({{"min_patcher", "\"" + naechsteVersion() + "\""}, {angebot, verschachtelt(32000)}}),
       zuTief},
  };
  // SCOPED_TRACE labels any failure with the row name, since all rows run inside a single test.
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto m = ParseManifest(f.dokument);
    // An empty expectation only requires success; the error text is streamed to explain an
    // unexpected failure.
    if (f.fehler.empty()) {
      EXPECT_TRUE(m.has_value()) << m.fehler().text();
    } else if (f.fehler.ends_with(": ")) {
      // ASSERT_FALSE leaves the test on an unexpected success, so error() is only ever read from a
      // failed result.
      ASSERT_FALSE(m.has_value());
      EXPECT_TRUE(m.error().text().starts_with(f.fehler)) << m.error().text();
      EXPECT_GT(m.error().text().size(), f.fehler.size()) << "the reader's description is missing";
    } else {
      // Every other expectation must match the error text exactly, including quoting and the
      // numbers it names.
      ASSERT_FALSE(m.has_value());
      EXPECT_EQ(m.error().text(), f.fehler);
    }
  }
}

// A successful parse stores each member unchanged, keeps files in document order, and exposes this
// build's offer through Angebot() with no argument.
TEST(ParseManifest, FillsEveryFieldInOrder) {
  auto m = ParseManifest(manifestMit({{angebot, patcher("1.2.0")}}));
  ASSERT_TRUE(m.has_value()) << m.fehler().text();
  EXPECT_EQ(m->Schema, 1);
  EXPECT_EQ(m->Release, "2024.05-1");
  EXPECT_EQ(m->Created, "2024-05-01T10:00:00Z");
  EXPECT_EQ(m->Client, "zan5");
  EXPECT_EQ(m->MinPatcher, PatcherVersion);
  // Datei compares by name, hash and size in that order of construction.
  EXPECT_EQ(m->Zip, (Datei{"paket.zip", hashA, 4096}));
  ASSERT_EQ(m->Files.size(), 2u);
  EXPECT_EQ(m->Files[0], (Datei{"ovhost.txt", hashA, 10}));
  EXPECT_EQ(m->Files[1], (Datei{"ovlex_us.txt", hashB, 20}));
  ASSERT_TRUE(m->Angebot().has_value());
  EXPECT_EQ(*m->Angebot(), (PatcherDatei{"1.2.0", PatcherName("1.2.0"), hashB, 1000}));
  // Missing notes read as the empty string rather than as an error.
  EXPECT_EQ(m->Notes, "");

  auto mitNotes = ParseManifest(
      manifestMit({{"notes", R"("Neu.\nMehr.")"}, {angebot, patcherMitNotes("1.2.0", R"("Schneller.")")}}));
  ASSERT_TRUE(mitNotes.has_value()) << mitNotes.fehler().text();
  // The \n escape is decoded into a real line feed; only tabs, carriage returns and other control
  // or bidi characters are refused in notes.
  EXPECT_EQ(mitNotes->Notes, "Neu.\nMehr.");
  EXPECT_EQ(mitNotes->Angebot()->Notes, "Schneller.");

  // Datei looks up an entry by exact name and returns it with a found flag. A name that differs
  // only in case yields a default entry and false.
  auto [gefunden, da] = m->Datei("ovlex_us.txt");
  EXPECT_TRUE(da);
  EXPECT_EQ(gefunden.Size, 20);
  auto [leer, nichtDa] = m->Datei("OVLEX_US.TXT");
  EXPECT_FALSE(nichtDa);
  EXPECT_EQ(leer, Datei{});
}

// Three spellings of release in document order: the one read last wins. A capitalised Zip
// overrides every member of zip, so keys match regardless of case.
TEST(ParseManifest, KeyCaseAndDuplicatesDecideTheValue) {
  auto m = ParseManifest(manifestMit({{"release", R"("erst")"},
                                      {"Release", R"("dann")"},
                                      {"RELEASE", R"("zuletzt")"},
                                      {"Zip", datei("spaet.zip", hashB, 7)}}));
  ASSERT_TRUE(m.has_value()) << m.fehler().text();
  EXPECT_EQ(m->Release, "zuletzt");
  EXPECT_EQ(m->Zip, (Datei{"spaet.zip", hashB, 7}));
}

TEST(ParseManifest, EveryOccurrenceOfAKeyIsRead) {
  // A later null leaves the earlier value.
  auto nullDanach = ParseManifest(manifestMit({{"Release", "null"}}));
  ASSERT_TRUE(nullDanach.has_value()) << nullDanach.fehler().text();
  EXPECT_EQ(nullDanach->Release, "2024.05-1");
  // A repeated zip object fills in the same entry member by member.
  auto zipTeile = ParseManifest(manifestMit({{"ZIP", R"({"size":99})"}}));
  ASSERT_TRUE(zipTeile.has_value()) << zipTeile.fehler().text();
  // The size comes from the second object and the name and hash from the first, so objects under
  // one key merge member by member.
  EXPECT_EQ(zipTeile->Zip, (Datei{"paket.zip", hashA, 99}));
  // A repeated file list replaces the earlier one.
  auto listen = ParseManifest(manifestMit({{"Files", "[" + datei("ovstr_us.txt", hashB, 3) + "]"}}));
  ASSERT_TRUE(listen.has_value()) << listen.fehler().text();
  // Lists do not merge: only the single entry of the later list remains, not the original two.
  ASSERT_EQ(listen->Files.size(), 1u);
  EXPECT_EQ(listen->Files[0].Name, "ovstr_us.txt");
  // An earlier occurrence of the wrong type is a decoding failure even though a later one fits.
  const std::vector<Aenderungen> falscheZuerst = {
      {{"release", "1"}, {"RELEASE", R"("2024.05-1")"}},
      {{"zip", "[]"}, {"Zip", datei("paket.zip", hashA, 4096)}},
      {{"files", "{}"}, {"FILES", "[" + datei("ovhost.txt", hashA, 10) + "]"}},
      {{angebot, R"("neu")"}, {inGross(angebot), patcher("1.2.0")}},
  };
  // Each pair puts a wrongly typed value first and a correct one after it. Decoding still fails,
  // so every occurrence is type-checked as it is read, not only the one that survives.
  for (const Aenderungen& aenderungen : falscheZuerst) {
    const std::string dokument = manifestMit(aenderungen);
    SCOPED_TRACE(dokument);
    auto m = ParseManifest(dokument);
    ASSERT_FALSE(m.has_value());
    EXPECT_TRUE(m.error().text().starts_with(keinJson)) << m.error().text();
  }
}

// With min_patcher one step above this build, the too-old error is returned whatever else is
// wrong, and its fixed text names both versions. It carries this system's offer only when that
// offer is well formed, correctly named and newer than the running patcher.
TEST(ParseManifest, TooOldPatcherLearnsSoFirstAndGetsTheOffer) {
  const std::string neu = naechsteVersion();
  const std::string text = "patcher zu alt: dieser Patcher hat Version " + std::string(PatcherVersion) +
                           ", das Manifest verlangt mindestens " + neu + "; bitte den neuen Patcher von " +
                           std::string(Webdomain) + " laden";
  const std::string mindest = "\"" + neu + "\"";
  struct ZuAltFall {
    std::string name;
    std::string dokument;
    std::optional<std::string> angebot;  // version of the offer PatcherAngebot returns
  };
  // Unlike the table test, a malformed offer here becomes neither a decoding nor a naming error;
  // it is only withheld from the error.
  const ZuAltFall faelle[] = {
      {"rest malformed, no offer",
       manifestMit({{"min_patcher", mindest}, {"release", "5"}, {"files", std::nullopt}, {"zip", "\"x\""}}),
       std::nullopt},
      {"valid offer", manifestMit({{"min_patcher", mindest}, {"client", "null"}, {angebot, patcher(neu)}}),
       neu},
      {"offer wrongly named",
       manifestMit(
           {{"min_patcher", mindest},
            {angebot, format(R"({"version":"%s","name":"x.exe","sha256":"%s","size":1})", neu, hashB)}}),
       std::nullopt},
      {"offer not an object", manifestMit({{"min_patcher", mindest}, {angebot, "[1]"}}), std::nullopt},
      {"offer with wrongly typed member",
       manifestMit({{"min_patcher", mindest}, {angebot, R"({"version":"9.9.9","size":"gross"})"}}),
       std::nullopt},
      {"offer no newer than this patcher",
       manifestMit({{"min_patcher", mindest}, {angebot, patcher(std::string(PatcherVersion))}}),
       std::nullopt},
  };
  for (const ZuAltFall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto m = ParseManifest(f.dokument);
    ASSERT_FALSE(m.has_value());
    // Wraps the error with %w; the checks below show that ist, finde and PatcherAngebot reach
    // through one wrapping layer.
    const Fehler gewickelt = fehler("Prüfung: %w", m.error());
    EXPECT_EQ(m.error().text(), text);
    EXPECT_TRUE(ist(gewickelt, ErrPatcherZuAlt));
    const ZuAltFehler* z = finde<ZuAltFehler>(gewickelt);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Eigene, PatcherVersion);
    EXPECT_EQ(z->Mindest, neu);
    // The presence of the offer must match the row; when one is expected, its version and derived
    // name are compared too.
    auto angebot = PatcherAngebot(gewickelt);
    EXPECT_EQ(angebot.has_value(), f.angebot.has_value());
    if (angebot && f.angebot) {
      EXPECT_EQ(angebot->Version, *f.angebot);
      EXPECT_EQ(angebot->Name, PatcherName(*f.angebot));
    }
  }
}

// Each system's patcher is offered under a key and a name of its own. A
// patcher reads only its own system's offer: the other key is as unknown to
// it as any other, however malformed, and is never offered to its players.
TEST(ParseManifest, EachSystemReadsOnlyItsOwnOffer) {
  // A well-formed offer of size 7 with hashB; the name is passed in, so a case can use the other
  // system's spelling.
  const auto eintrag = [](std::string_view version, std::string_view name) {
    return format(R"({"version":"%s","name":"%s","sha256":"%s","size":7})", version, name, hashB);
  };
  const std::string neu = naechsteVersion();
  // Runs every check once per pairing, so each system's key is tried both as the own key and as
  // the foreign one.
  for (const auto& [system, anderes] : {std::pair{Zielsystem::Windows, Zielsystem::Linux},
                                        std::pair{Zielsystem::Linux, Zielsystem::Windows}}) {
    const std::string eigen(PatcherSchluessel(system));
    const std::string fremd(PatcherSchluessel(anderes));
    SCOPED_TRACE(eigen);
    // Parses as a patcher of version eigene built for system. It defaults to this build's version,
    // so the minimum is met unless a case raises min_patcher.
    const auto lies = [&](const Aenderungen& aenderungen, std::string_view eigene = PatcherVersion) {
      return ParseManifestFuer(manifestMit(aenderungen), eigene, system);
    };

    // With both keys present only the own offer is stored; the foreign one, though well formed, is
    // not returned for its own system either.
    auto beide = lies({{eigen, eintrag(neu, PatcherName(neu, system))},
                       {fremd, eintrag("7.0.0", PatcherName("7.0.0", anderes))}});
    ASSERT_TRUE(beide.has_value()) << beide.error().text();
    EXPECT_EQ(beide->Angebot(system), (PatcherDatei{neu, PatcherName(neu, system), hashB, 7}));
    EXPECT_FALSE(beide->Angebot(anderes).has_value());

    // Values that would be errors under the own key (null, a string, a bad version) are ignored
    // entirely under the foreign key.
    for (const std::string& kaputt : {std::string("null"), std::string(R"("neu")"), eintrag("1.2", "x")}) {
      auto m = lies({{fremd, kaputt}});
      ASSERT_TRUE(m.has_value()) << kaputt << ": " << m.error().text();
      EXPECT_FALSE(m->Angebot(system).has_value());
    }

    // A name derived for the other system, placed under the own key, gets the same naming message
    // as a lower-case name.
    auto falschBenannt = lies({{eigen, eintrag(neu, PatcherName(neu, anderes))}});
    ASSERT_FALSE(falschBenannt.has_value());
    EXPECT_EQ(falschBenannt.error().text(), format("Manifest: Patcher-Datei %q muss %s heißen",
                                                   PatcherName(neu, anderes), PatcherName(neu, system)));

    // Too old: only the own system's offer is the way out.
    const std::string mindest = "\"" + neu + "\"";
    // When the patcher is too old, a foreign offer is never attached to the error; the own
    // system's offer is attached.
    auto nurFremd = lies({{"min_patcher", mindest}, {fremd, eintrag(neu, PatcherName(neu, anderes))}});
    ASSERT_FALSE(nurFremd.has_value());
    ASSERT_NE(finde<ZuAltFehler>(nurFremd.error()), nullptr);
    EXPECT_FALSE(finde<ZuAltFehler>(nurFremd.error())->Angebot.has_value());
    auto eigenes = lies({{"min_patcher", mindest}, {eigen, eintrag(neu, PatcherName(neu, system))}});
    ASSERT_FALSE(eigenes.has_value());
    ASSERT_NE(finde<ZuAltFehler>(eigenes.error()), nullptr);
    EXPECT_EQ(finde<ZuAltFehler>(eigenes.error())->Angebot,
              (PatcherDatei{neu, PatcherName(neu, system), hashB, 7}));
  }
}

// The publisher's tool judges a manifest as a patcher of another version would:
// the minimum is compared with that version, and everything else as always.
TEST(ParseManifest, ForAnotherVersionComparesTheMinimumWithIt) {
  const std::string neu = naechsteVersion();
  const std::string mindest = "\"" + neu + "\"";
  const std::string dokument = manifestMit({{"min_patcher", mindest}});
  // The same document passes for the next version and for HoechsteVersion, and the stored minimum
  // stays unchanged.
  for (std::string_view eigene : {std::string_view(neu), HoechsteVersion}) {
    SCOPED_TRACE(std::string(eigene));
    auto m = ParseManifestFuer(dokument, eigene);
    ASSERT_TRUE(m.has_value()) << m.error().text();
    EXPECT_EQ(m->MinPatcher, neu);
  }
  // For this build the minimum is not met, and the error records this build's version as Eigene.
  auto zuAlt = ParseManifestFuer(dokument, PatcherVersion);
  ASSERT_FALSE(zuAlt.has_value());
  ASSERT_NE(finde<ZuAltFehler>(zuAlt.error()), nullptr);
  EXPECT_EQ(finde<ZuAltFehler>(zuAlt.error())->Eigene, PatcherVersion);
  // Once the minimum is met, the ordinary rules still apply and report their usual messages.
  auto kaputt =
      ParseManifestFuer(manifestMit({{"min_patcher", mindest}, {"release", "\"\""}}), HoechsteVersion);
  ASSERT_FALSE(kaputt.has_value());
  EXPECT_EQ(kaputt.error().text(), R"(Manifest: ungültige Release-Kennung "")");
}

// Comparison works on each number, so 1.10.0 meets 1.2.0 while 1.1.99999 does not. A too-old error
// made by this method alone carries no offer, and an unparsable own version gives a plain version
// error rather than a ZuAltFehler.
TEST(Manifest, MinimumVersionComparesWithTheOwnVersion) {
  Manifest m;
  m.MinPatcher = "1.2.0";
  EXPECT_TRUE(m.PruefeMindestversion("1.2.0").has_value());
  EXPECT_TRUE(m.PruefeMindestversion("1.10.0").has_value());
  auto zuAlt = m.PruefeMindestversion("1.1.99999");
  ASSERT_FALSE(zuAlt.has_value());
  const ZuAltFehler* z = finde<ZuAltFehler>(zuAlt.error());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->Eigene, "1.1.99999");
  EXPECT_FALSE(z->Angebot.has_value());
  auto kaputt = m.PruefeMindestversion("1.1");
  ASSERT_FALSE(kaputt.has_value());
  EXPECT_EQ(kaputt.error().text(), R"(ungültige Version "1.1")");
  EXPECT_EQ(finde<ZuAltFehler>(kaputt.error()), nullptr);
}

// VergleicheVersion returns 1, 0 or -1 by comparing numbers, so "1.10.0" is newer than "1.9.0"
// though it sorts lower as text. When both arguments are invalid, the error names the first one,
// as the "1.2" against "x" row shows.
TEST(Versionen, CompareNumerically) {
  struct {
    std::string a, b;
    int ergebnis;
    std::string fehler;
  } const faelle[] = {
      {"1.10.0", "1.9.0", 1, ""},
      {"1.9.0", "1.10.0", -1, ""},
      {"2.0.0", "1.99999.99999", 1, ""},
      {"1.2.3", "1.2.3", 0, ""},
      {"0.0.0", "0.0.1", -1, ""},
      {"99999.99999.99999", "99999.99999.99998", 1, ""},
      {"1.2", "1.2.3", 0, R"(ungültige Version "1.2")"},
      {"1.2.3", "1.2.x", 0, R"(ungültige Version "1.2.x")"},
      {"1.2", "x", 0, R"(ungültige Version "1.2")"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.a + " vs " + f.b);
    auto r = VergleicheVersion(f.a, f.b);
    if (f.fehler.empty()) {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, f.ergebnis);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().text(), f.fehler);
    }
  }
}

// IstNeuer holds only for a present offer whose version is valid and strictly greater. An invalid
// offer version such as "1.0" counts as not newer instead of failing.
TEST(Versionen, IstNeuerOnlyForAStrictlyNewerOffer) {
  auto angebot = [](std::string v) {
    return std::optional<PatcherDatei>(PatcherDatei{v, PatcherName(v), hashA, 1});
  };
  EXPECT_FALSE(IstNeuer(std::nullopt, "1.0.0"));
  EXPECT_FALSE(IstNeuer(angebot("1.0.0"), "1.0.0"));
  EXPECT_FALSE(IstNeuer(angebot("0.9.9"), "1.0.0"));
  EXPECT_TRUE(IstNeuer(angebot("1.0.1"), "1.0.0"));
  EXPECT_FALSE(IstNeuer(angebot("1.0"), "1.0.0"));
  // PatcherAngebot finds nothing in an unrelated error or a default-constructed one.
  EXPECT_FALSE(PatcherAngebot(Fehler::neu("anderer Fehler")).has_value());
  EXPECT_FALSE(PatcherAngebot(Fehler()).has_value());
  // The derived name differs per system: an .exe suffix on Windows and a -linux-x86_64 suffix on
  // Linux.
  EXPECT_EQ(PatcherName("1.2.0", Zielsystem::Windows), "Kelvora-Patcher-1.2.0.exe");
  EXPECT_EQ(PatcherName("1.2.0", Zielsystem::Linux), "Kelvora-Patcher-1.2.0-linux-x86_64");
}

// Every pattern must match the whole text, so a trailing line feed fails each of them. Versions
// have three parts without sign or leading zeros, and release names may not begin with _ or
// contain blanks or non-ASCII letters. A zip label of 64 characters before ".zip" passes and one
// of 65 fails. Hashes and key IDs accept only lowercase hex digits.
TEST(Muster, MatchTheWholeText) {
  struct {
    bool (*pruefe)(std::string_view);
    std::string text;
    bool passt;
  } const faelle[] = {
      {istVersion, "0.0.0", true},
      {istVersion, "99999.1.20", true},
      {istVersion, "1.0.0\n", false},
      {istVersion, "1.0.0.0", false},
      {istVersion, "1..0", false},
      {istVersion, "-1.0.0", false},
      {istVersion, "1.00.0", false},
      {istVersion, "+1.0.0", false},
      {istRelease, "a", true},
      {istRelease, "A-b_c.9", true},
      {istRelease, "_a", false},
      {istRelease, "a b", false},
      {istRelease, "r\n", false},
      {istRelease, "ä", false},
      {istZipName, "a.zip", true},
      {istZipName, "a.zip.zip", true},
      {istZipName, "a.zip\n", false},
      {istZipName, std::string(64, 'z') + ".zip", true},
      {istZipName, std::string(65, 'z') + ".zip", false},
      {istHex64, hashA, true},
      {istHex64, hashA + "\n", false},
      {istHex64, std::string(63, '0') + "g", false},
      {istSchluesselID, "0123456789abcdef", true},
      {istSchluesselID, "0123456789ABCDEF", false},
      {istSchluesselID, "0123456789abcde", false},
      {istErlaubt, "ovstr_us.txt", true},
      {istErlaubt, "ovgame.exe", false},
  };
  for (const auto& f : faelle) {
    // quote makes a trailing line feed visible in the trace label.
    SCOPED_TRACE(quote(f.text));
    EXPECT_EQ(f.pruefe(f.text), f.passt);
  }
}

TEST(ManifestJson, WritesFieldsInOrderAndLeavesOutAnAbsentOffer) {
  Manifest m;
  m.Schema = 1;
  m.Release = "R<1>";
  m.Created = "2024-05-01T10:00:00Z";
  m.Client = "zan5";
  m.MinPatcher = "1.0.0";
  m.Zip = {"p.zip", "aa", 3};
  m.Files = {{"ovhost.txt", "bb", 4}};
  // With neither offer set, neither patcher key appears at all, not even as null.
  json::Schreiber ohne;
  schreibeJson(ohne, m);
  EXPECT_EQ(ohne.ergebnis(),
            R"({"schema":1,"release":"R\u003c1\u003e","created":"2024-05-01T10:00:00Z","client":"zan5",)"
            R"("min_patcher":"1.0.0","zip":{"name":"p.zip","sha256":"aa","size":3},)"
            R"("files":[{"name":"ovhost.txt","sha256":"bb","size":4}]})");

  // Each offer is written under its own key in the order patcher, then patcher_linux, at the end
  // of the object.
  m.Patcher = PatcherDatei{"1.2.0", "Kelvora-Patcher-1.2.0.exe", "cc", 5};
  m.PatcherLinux = PatcherDatei{"1.2.1", "Kelvora-Patcher-1.2.1-linux-x86_64", "dd", 6};
  json::Schreiber mit;
  schreibeJson(mit, m);
  EXPECT_TRUE(mit.ergebnis().ends_with(
      R"("patcher":{"version":"1.2.0","name":"Kelvora-Patcher-1.2.0.exe","sha256":"cc","size":5},)"
      R"("patcher_linux":{"version":"1.2.1","name":"Kelvora-Patcher-1.2.1-linux-x86_64","sha256":"dd",)"
      R"("size":6}})"))
      << mit.ergebnis();

  // What is written reads back to the same manifest.
  m.Release = "R1";
  // The values are made valid before the round trip: writing accepted the short hashes and the
  // bracketed release, but reading checks them. min_patcher is set to this build so the minimum is
  // met.
  m.Zip.SHA256 = hashA;
  m.Files[0].SHA256 = hashA;
  m.Patcher->SHA256 = hashA;
  m.PatcherLinux->SHA256 = hashA;
  m.MinPatcher = std::string(PatcherVersion);
  json::Schreiber rund(true);
  schreibeJson(rund, m);
  // The written text must parse back without error, whatever mode the writer was constructed in.
  auto zurueck = ParseManifest(rund.ergebnis());
  ASSERT_TRUE(zurueck.has_value()) << zurueck.fehler().text();
  EXPECT_EQ(zurueck->Files, m.Files);
  // Angebot() without an argument selects this build's system, so the offer for the running system
  // is the one compared.
  EXPECT_EQ(zurueck->Angebot(), m.Angebot());
  EXPECT_EQ(zurueck->Zip, m.Zip);
}

}  // namespace
}  // namespace kelvora::kern
