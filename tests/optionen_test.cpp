#include "main/optionen.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/quelle.hpp"
#include "main/flaggen.hpp"

namespace kelvora {
namespace {

using Args = std::vector<std::string>;

std::string arbeitsordner() { return std::filesystem::current_path().string(); }

// The listing the parser prints for -h, which every parse error repeats.
std::string nutzung() {
  std::ostringstream aus;
  auto o = liesOptionen({"-h"}, aus);
  EXPECT_TRUE(!o && ist(o.error(), ErrHilfe));
  return aus.str();
}

struct Fall {
  Args args;
  // Error text; empty when the parse must succeed.
  std::string fehler = "";
  // Checks the options of a successful parse.
  std::function<void(const Optionen&)> pruefe = [](const Optionen&) {};
  // A parser message: then the output is that line followed by the listing.
  bool parserMeldung = false;
};

void pruefeFaelle(const std::vector<Fall>& faelle) {
  const std::string listing = nutzung();
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.args));
    std::ostringstream aus;
    auto o = liesOptionen(f.args, aus);
    if (f.fehler.empty()) {
      ASSERT_TRUE(o.has_value()) << o.fehler().text();
      EXPECT_EQ(aus.str(), "");
      f.pruefe(*o);
      continue;
    }
    ASSERT_FALSE(o.has_value());
    EXPECT_EQ(o.error().text(), f.fehler);
    EXPECT_EQ(aus.str(), f.parserMeldung ? f.fehler + "\n" + listing : "");
  }
}

TEST(Optionen, DefaultsAndHowValuesAreWritten) {
  const auto standardKonfig = kern::StandardKonfigPfad();
  ASSERT_TRUE(standardKonfig.has_value());
  auto nurKonsole = [](const Optionen& o) {
    EXPECT_TRUE(o.Konsole);
    EXPECT_FALSE(o.Lauf.NurPruefen || o.Rueckgaengig || o.Spielen || o.Version || o.SelbstUpdate);
  };
  auto konsoleAus = [](const Optionen& o) { EXPECT_FALSE(o.Konsole); };
  std::vector<Fall> faelle = {
      {{},
       "",
       [&](const Optionen& o) {
         EXPECT_FALSE(o.Konsole || o.Lauf.NurPruefen || o.Rueckgaengig || o.Spielen || o.Version ||
                      o.SelbstUpdate);
         EXPECT_EQ(o.Lauf.Ordner, "");
         EXPECT_EQ(o.Lauf.ManifestURL, kern::StandardManifestURL);
         EXPECT_EQ(o.Lauf.KonfigPfad, *standardKonfig);
       }},
      {{"-konsole"}, "", nurKonsole},
      {{"--konsole"}, "", nurKonsole},
      {{"--pruefen", "--pruefen=false"}, "", [](const Optionen& o) { EXPECT_FALSE(o.Lauf.NurPruefen); }},
      {{"--pruefen=false", "-pruefen"}, "", [](const Optionen& o) { EXPECT_TRUE(o.Lauf.NurPruefen); }},
      {{"--konfig", "--konsole"},
       "",
       [](const Optionen& o) {
         EXPECT_FALSE(o.Konsole);
         EXPECT_EQ(o.Lauf.KonfigPfad, "--konsole");
       }},
      {{"--konfig=a=b"}, "", [](const Optionen& o) { EXPECT_EQ(o.Lauf.KonfigPfad, "a=b"); }},
      {{"-konfig", "eins", "--konfig", "zwei"},
       "",
       [](const Optionen& o) { EXPECT_EQ(o.Lauf.KonfigPfad, "zwei"); }},
      {{"--konfig", "rel/../patcher.json"},
       "",
       [](const Optionen& o) { EXPECT_EQ(o.Lauf.KonfigPfad, "rel/../patcher.json"); }},
      {{"--ordner="}, "", [](const Optionen& o) { EXPECT_EQ(o.Lauf.Ordner, ""); }},
      {{"--ordner", "spiel/../client/./x/"},
       "",
       [](const Optionen& o) { EXPECT_EQ(o.Lauf.Ordner, arbeitsordner() + "/client/x"); }},
      {{"--ordner", "--konsole"},
       "",
       [](const Optionen& o) {
         EXPECT_FALSE(o.Konsole);
         EXPECT_EQ(o.Lauf.Ordner, arbeitsordner() + "/--konsole");
       }},
      {{"--ordner=/spiele//Orvandel/../Orvandel/"},
       "",
       [](const Optionen& o) { EXPECT_EQ(o.Lauf.Ordner, "/spiele/Orvandel"); }},
      {{"--manifest-url", "file:///tmp/m/manifest.json"},
       "",
       [](const Optionen& o) { EXPECT_EQ(o.Lauf.ManifestURL, "file:///tmp/m/manifest.json"); }},
      {{"--konsole", "--"}, "", nurKonsole},
      {{"--rueckgaengig", "--spielen"},
       "",
       [](const Optionen& o) { EXPECT_TRUE(o.Rueckgaengig && o.Spielen); }},
      {{"--konsole", "--selbst-update"}, "", [](const Optionen& o) { EXPECT_TRUE(o.SelbstUpdate); }},
      {{"--nach-selbst-update"}, "", [](const Optionen& o) { EXPECT_TRUE(o.NachSelbstUpdate); }},
      {{"--version"}, "", [](const Optionen& o) { EXPECT_TRUE(o.Version); }},
  };
  for (const char* an : {"1", "t", "T", "TRUE", "true", "True"}) {
    faelle.push_back({{std::string("--konsole=") + an}, "", nurKonsole});
  }
  for (const char* aus : {"0", "f", "F", "FALSE", "false", "False"}) {
    faelle.push_back({{std::string("-konsole=") + aus}, "", konsoleAus});
  }
  pruefeFaelle(faelle);
}

TEST(Optionen, ParserMessagesAreFollowedByTheListing) {
  pruefeFaelle({
      {{"--konsole=vielleicht"}, R"(invalid boolean value "vielleicht" for -konsole: parse error)", {}, true},
      {{"--konsole="}, R"(invalid boolean value "" for -konsole: parse error)", {}, true},
      {{"--konsole=yes"}, R"(invalid boolean value "yes" for -konsole: parse error)", {}, true},
      {{"--konfig"}, "flag needs an argument: -konfig", {}, true},
      {{"--konsole", "-ordner"}, "flag needs an argument: -ordner", {}, true},
      {{"---konsole"}, "bad flag syntax: ---konsole", {}, true},
      {{"--=x"}, "bad flag syntax: --=x", {}, true},
      {{"-=x"}, "bad flag syntax: -=x", {}, true},
      {{"--unbekannt"}, "flag provided but not defined: -unbekannt", {}, true},
      {{"-Konsole"}, "flag provided but not defined: -Konsole", {}, true},
      {{"--unbekannt=1", "--konsole"}, "flag provided but not defined: -unbekannt", {}, true},
      {{"--konsole", "--x=\"y\""}, "flag provided but not defined: -x", {}, true},
  });
}

TEST(Optionen, HelpPrintsOnlyTheListing) {
  const std::string listing = nutzung();
  for (const Args& args :
       {Args{"-h"}, Args{"--h"}, Args{"-help"}, Args{"--help"}, Args{"--konsole", "-h=1"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::ostringstream aus;
    auto o = liesOptionen(args, aus);
    ASSERT_FALSE(o.has_value());
    EXPECT_TRUE(ist(o.error(), ErrHilfe));
    EXPECT_EQ(o.error().text(), "flag: help requested");
    EXPECT_EQ(aus.str(), listing);
  }
  EXPECT_TRUE(listing.starts_with("Usage of Kelvora-Patcher:\n  -konfig string\n    \tEinstellungsdatei"))
      << listing;
}

TEST(Optionen, ChecksRunInOrder) {
  const std::string rueckPruef = "--rueckgaengig und --pruefen schließen sich aus";
  const std::string spielPruef = "--spielen und --pruefen schließen sich aus (Nur-Prüfen startet nichts)";
  const std::string selbst =
      "--selbst-update nur mit --konsole und ohne --pruefen, --rueckgaengig, --spielen (im Fenster fragt der "
      "Patcher selbst)";
  pruefeFaelle({
      {{"abc", "--konsole"}, R"(unerwartete Angabe "abc")"},
      {{"--", "--konsole"}, R"(unerwartete Angabe "--konsole")"},
      {{"-"}, R"(unerwartete Angabe "-")"},
      {{"--konsole", "false"}, R"(unerwartete Angabe "false")"},
      {{"--pruefen", "--rueckgaengig", "x"}, R"(unerwartete Angabe "x")"},
      {{"--pruefen", "--rueckgaengig"}, rueckPruef},
      {{"--version", "--pruefen", "--rueckgaengig", "--spielen"}, rueckPruef},
      {{"--spielen", "--pruefen"}, spielPruef},
      {{"--spielen", "--pruefen", "--selbst-update"}, spielPruef},
      {{"--selbst-update"}, selbst},
      {{"--selbst-update", "--konsole", "--pruefen"}, selbst},
      {{"--selbst-update", "--konsole", "--rueckgaengig"}, selbst},
      {{"--selbst-update", "--konsole", "--spielen"}, selbst},
      {{"--selbst-update=false", "--pruefen"}, ""},
      {{"--rueckgaengig", "--manifest-url", "ftp://x/manifest.json"},
       kern::PruefeQuelle("ftp://x/manifest.json").fehler().text()},
      {{"--manifest-url="}, kern::PruefeQuelle("").fehler().text()},
  });
}

TEST(Optionen, UnresolvableFolderKeepsTheCause) {
  // A working directory that no longer exists cannot anchor a relative path.
  const auto vorher = std::filesystem::current_path();
  const auto weg = std::filesystem::temp_directory_path() / ("kelvora-weg-" + std::to_string(getpid()));
  std::filesystem::create_directory(weg);
  std::filesystem::current_path(weg);
  std::filesystem::remove(weg);
  std::ostringstream aus;
  auto o = liesOptionen({"--ordner", "client"}, aus);
  auto absolutGeht = liesOptionen({"--ordner", "/client"}, aus);
  std::filesystem::current_path(vorher);
  ASSERT_FALSE(o.has_value());
  EXPECT_TRUE(o.error().text().starts_with(R"(Ordner "client" nicht auflösbar: getwd: )"))
      << o.error().text();
  EXPECT_TRUE(kern::istNichtGefunden(o.error()));
  ASSERT_TRUE(absolutGeht.has_value());
  EXPECT_EQ(absolutGeht->Lauf.Ordner, "/client");
}

// Clears the variables the default settings path is built from, and puts them back.
class OhneEinstellungsordner : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "HOME"}) {
      if (const char* wert = std::getenv(name)) gesichert_.emplace_back(name, wert);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, wert] : gesichert_) setenv(name.c_str(), wert.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> gesichert_;
};

TEST_F(OhneEinstellungsordner, DefaultSettingsPathFailureKeepsTheCause) {
  const auto ursache = kern::StandardKonfigPfad();
  ASSERT_FALSE(ursache.has_value());
  std::ostringstream aus;
  auto o = liesOptionen({"--konsole"}, aus);
  ASSERT_FALSE(o.has_value());
  EXPECT_EQ(o.error().text(), "Einstellungsordner nicht ermittelt: " + ursache.error().text());
  EXPECT_EQ(o.error().ursache().text(), ursache.error().text());
  // A given settings path needs no default.
  auto mitKonfig = liesOptionen({"--konsole", "--konfig", "p.json"}, aus);
  ASSERT_TRUE(mitKonfig.has_value()) << mitKonfig.fehler().text();
  EXPECT_EQ(mitKonfig->Lauf.KonfigPfad, "p.json");
  // The address is checked before the settings path is looked for.
  auto adresse = liesOptionen({"--manifest-url", "http://x/manifest.json"}, aus);
  ASSERT_FALSE(adresse.has_value());
  EXPECT_EQ(adresse.error().text(), kern::PruefeQuelle("http://x/manifest.json").fehler().text());
}

TEST(Vorabpruefung, FindsTheModeWithoutParsing) {
  struct {
    Args args;
    bool konsole;
  } const faelle[] = {
      {{}, false},
      {{"--konsole"}, true},
      {{"-konsole"}, true},
      {{"---konsole"}, false},
      {{"--Konsole"}, false},
      {{"--konsolen"}, false},
      {{"--konsole=false"}, false},
      {{"--konsole=0"}, false},
      {{"--konsole=True"}, true},
      {{"--konsole=vielleicht"}, true},
      {{"--konsole="}, true},
      {{"--konsole=false", "--konsole=true"}, true},
      {{"-version=false", "--konsole"}, true},
      {{"--version"}, true},
      {{"--", "--konsole"}, false},
      {{"abc", "--konsole"}, true},
      {{"-", "--konsole"}, true},
      {{"--ordner", "--konsole"}, true},
      {{"--ordner=--konsole"}, false},
      {{"--pruefen", "--", "--version"}, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.args));
    EXPECT_EQ(konsoleGewuenscht(f.args), f.konsole);
  }
  EXPECT_FALSE(versionGewuenscht({"--konsole"}));
  EXPECT_TRUE(versionGewuenscht({"x", "-version"}));
  EXPECT_FALSE(versionGewuenscht({"--version=f"}));
  EXPECT_TRUE(schalterGesetzt({"--pruefen=1"}, {"pruefen"}));
}

}  // namespace
}  // namespace kelvora
