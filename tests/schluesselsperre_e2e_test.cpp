// A stolen main key signs a release dated 20 hours ahead, and it is installed;
// the publisher's rescue, signed with the reserve key and dated now, installs
// and blocks the main key. The time the stolen key vouched for must be gone
// for good, whichever front end ran the rescue and whatever the other one
// still held in memory: the real executable of a keyed build (a console run)
// and the controller as the window drives it (a window run), against a real
// HTTPS server with releases made by the real release tool. A plain build has
// no keys and skips these; scripts/test runs them in the keyed build and
// passes the private halves in KELVORA_TEST_SCHLUESSEL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hilfe/ablage.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/gebaute_schluessel.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using Dateien = std::vector<std::pair<std::string, std::string>>;

const Dateien diebesgut = {{"ovlex_us.txt", "Lexikon\n"}, {"ovhost.txt", "login.dieb.example\n"}};
const Dateien rettung = {{"ovlex_us.txt", "Lexikon\n"}, {"ovhost.txt", "login.kelvora.example\n"}};

class SchluesselsperreE2E : public test::MitGebautenSchluesseln {
 protected:
  void SetUp() override {
    MitGebautenSchluesseln::SetUp();
    if (HasFatalFailure()) return;
    // A client folder as the player had it, before any of the releases.
    fs::create_directories(ordner);
    for (const auto& [name, inhalt] :
         {std::pair{"ovgame.exe", "MZ spiel"}, {"ovhost.txt", "login.kelvora.example\n"}})
      test::schreibeDatei(ordner / name, inhalt);
    fenster.Parameter.KonfigPfad = konfig.string();
    fenster.Parameter.ManifestURL = ablage.adresse("/r/manifest.json");
    fenster.P.OrdnerWaehlen = [this](const std::string&) {
      return kern::Resultat<std::string>(ordner.string());
    };
  }

  // A release made by the release tool from `dateien` and signed with `key`;
  // with `zeit`, dated then and signed anew, as a thief holding the key may.
  test::Veroeffentlichung paket(const Dateien& dateien, const std::string& key, const std::string& release,
                                const std::string& zeit = {}) {
    const fs::path aus = tmp / ("paket-" + release);
    test::Veroeffentlichung v = test::paketMitWerkzeug(aus, dateien, key, release);
    if (zeit.empty()) return v;
    const std::string alt = "\"created\": \"" + kern::ParseManifest(v.manifest)->Created + "\"";
    v.manifest.replace(v.manifest.find(alt), alt.size(), "\"created\": \"" + zeit + "\"");
    test::schreibeDatei(aus / "manifest.json", v.manifest);
    const test::Lauf signiert = test::fuehreAus(
        KELVORA_RELEASE_EXE,
        {"signieren", "--privat", key, "--zukunft-erlauben", (aus / "manifest.json").string()});
    EXPECT_EQ(signiert.code, 0) << signiert.aus << signiert.fehler;
    v.signatur = test::leseDatei(aus / "manifest.json.sig");
    return v;
  }

  // A console run of the real patcher on the fixture's folder and settings.
  test::Lauf konsole(const std::vector<std::string>& mehr) const {
    return test::fuehrePatcherAus(
        KELVORA_PATCHER_EXE,
        test::konsolenArgumente(konfig, ordner, test::patcherAdresse(ablage.adresse("/r/manifest.json")),
                                mehr));
  }

  // One page command to the window's controller; true when it succeeded.
  ::testing::AssertionResult seite(const std::string& befehl) {
    const steuerung::Antwort a =
        fenster.Bearbeite(kern::Kontext::hintergrund(), {.ID = 1, .Befehl = befehl, .Daten = ""});
    if (a.OK) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << befehl << ": " << a.Fehler;
  }

  std::string gemerkt() const {
    return kern::LadeKonfig(konfig.string()).value().StandVon(ablage.adresse("/r/manifest.json"));
  }

  test::TempOrdner tmp;
  const fs::path ordner = tmp / "Orvandel";
  const fs::path konfig = tmp / "einstellungen" / "patcher.json";
  test::Ablage ablage;
  // The window's side: its controller with the built-in keys, as the window
  // of this build would make it.
  steuerung::Steuerung fenster;
};

TEST_F(SchluesselsperreE2E, RescueForgetsTheStolenKeysTimeForGood) {
  const kern::Zeitpunkt jetzt = kern::jetzt();
  const std::string diebeszeit = kern::rfc3339({jetzt.Sekunden + 20 * 60 * 60, 0});
  const test::Veroeffentlichung dieb = paket(diebesgut, hauptKey, "2026.12-dieb", diebeszeit);
  const test::Veroeffentlichung retter = paket(rettung, reserveKey, "2026.12-rettung");
  const std::string rettungszeit = kern::ParseManifest(retter.manifest)->Created;
  const std::string hauptID = kern::EingebauterSchluesselbund().value().IDs().first;

  struct Fall {
    std::string name;
    std::function<void()> rette;  // installs the rescue and blocks the main key
  };
  const Fall faelle[] = {
      {"blocked by a console run",
       [&] {
         const test::Lauf lauf = konsole({});
         EXPECT_EQ(lauf.code, 0) << lauf.aus;
       }},
      {"blocked by a window run", [&] { EXPECT_TRUE(seite("aktualisieren")); }},
      {"blocked by a console run while the window holds its settings copy",
       [&] {
         // The folder dialog is open: the window has read the settings, with
         // the thief's time, and saves them when the player picks the folder.
         fenster.P.OrdnerWaehlen = [&](const std::string&) {
           const test::Lauf lauf = konsole({});
           EXPECT_EQ(lauf.code, 0) << lauf.aus;
           return kern::Resultat<std::string>(ordner.string());
         };
         EXPECT_TRUE(seite("ordner_waehlen"));
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    fs::remove_all(konfig.parent_path());
    fenster.P.OrdnerWaehlen = [this](const std::string&) {
      return kern::Resultat<std::string>(ordner.string());
    };
    ASSERT_TRUE(seite("ordner_waehlen"));

    ablage.lege(dieb);
    test::Lauf lauf = konsole({});
    ASSERT_EQ(lauf.code, 0) << lauf.aus;
    ASSERT_EQ(test::leseDatei(ordner / "ovhost.txt"), "login.dieb.example\n");
    ASSERT_EQ(gemerkt(), diebeszeit);

    ablage.lege(retter);
    f.rette();
    EXPECT_EQ(test::leseDatei(ordner / "ovhost.txt"), "login.kelvora.example\n");
    const kern::Konfig danach = kern::LadeKonfig(konfig.string()).value();
    EXPECT_TRUE(danach.HauptGesperrt(hauptID));
    EXPECT_EQ(gemerkt(), rettungszeit);

    lauf = konsole({"--pruefen"});
    EXPECT_EQ(lauf.code, 0) << lauf.aus;
    EXPECT_THAT(lauf.aus, ::testing::HasSubstr("\nErgebnis: alle Dateien aktuell.\n"));
    EXPECT_TRUE(seite("pruefen"));
    EXPECT_EQ(gemerkt(), rettungszeit);
  }
}

}  // namespace
}  // namespace kelvora
