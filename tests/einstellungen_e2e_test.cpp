// Several patchers on one settings file at the same moment: console runs of
// the real executable of a keyed build and the window's controller, against a
// real HTTPS server on loopback with releases made by the real release tool.
// Whatever one run remembered must still be there after the others saved.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "hilfe/ablage.hpp"
#include "hilfe/gebaute_schluessel.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using Dateien = std::vector<std::pair<std::string, std::string>>;

const Dateien release = {{"ovlex_us.txt", "Lexikon, übersetzt\n"}};

// Holds every manifest request until `anzahl` of them arrived, so that the
// runs behind them go on from the same moment.
class Tor {
 public:
  void oeffneBei(int anzahl) {
    std::lock_guard lock(mu_);
    angekommen_ = 0;
    anzahl_ = anzahl;
  }
  // False when the others did not come in time.
  bool warte() {
    std::unique_lock lock(mu_);
    ++angekommen_;
    cv_.notify_all();
    return cv_.wait_for(lock, std::chrono::seconds(20), [this] { return angekommen_ >= anzahl_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int angekommen_ = 0;
  int anzahl_ = 1;
};

class EinstellungenE2E : public test::MitGebautenSchluesseln {
 protected:
  void SetUp() override {
    MitGebautenSchluesseln::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"a", "b"}) {
      const test::Veroeffentlichung v = test::paketMitWerkzeug(tmp / ("paket-" + std::string(name)), release,
                                                               hauptKey, "2026.12-" + std::string(name));
      ablage.lege(v, "/" + std::string(name) + "/");
      ablage.behandle("/" + std::string(name) + "/manifest.json",
                      [this, manifest = v.manifest](const httplib::Request&, httplib::Response& res) {
                        if (!tor.warte()) res.status = 503;
                        res.set_content(manifest, "application/json");
                      });
    }
  }

  // A client folder as the player had it before any release.
  fs::path spielordner(const std::string& name) {
    const fs::path ordner = tmp / name;
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    test::schreibeDatei(ordner / "ovgame.exe", "MZ spiel");
    test::schreibeDatei(ordner / "ovlex_us.txt", "Lexicon, English\n");
    return ordner;
  }
  std::string adresse(const std::string& name) const { return ablage.adresse("/" + name + "/manifest.json"); }
  // A console run of the real patcher on `ordner` against the release `name`.
  test::Lauf konsole(const fs::path& ordner, const std::string& name,
                     const std::vector<std::string>& mehr = {}) {
    return test::fuehrePatcherAus(
        KELVORA_PATCHER_EXE,
        test::konsolenArgumente(konfig, ordner, test::patcherAdresse(adresse(name)), mehr));
  }
  kern::Konfig einstellungen() const { return kern::LadeKonfig(konfig.string()).value(); }

  test::TempOrdner tmp;
  const fs::path konfig = tmp / "einstellungen" / "patcher.json";
  Tor tor;
  test::Ablage ablage;
};

// Two console updates of two folders, their manifests answered at the same
// moment: each run's manifest address is remembered, every round.
TEST_F(EinstellungenE2E, TwoUpdatesAtOnceBothRememberTheirAddress) {
  for (int runde = 1; runde <= 20; ++runde) {
    SCOPED_TRACE("round " + std::to_string(runde));
    fs::remove_all(konfig.parent_path());
    const fs::path a = spielordner("A");
    const fs::path b = spielordner("B");
    tor.oeffneBei(2);
    auto erster = std::async(std::launch::async, [&] { return konsole(a, "a"); });
    auto zweiter = std::async(std::launch::async, [&] { return konsole(b, "b"); });
    const test::Lauf laufA = erster.get();
    const test::Lauf laufB = zweiter.get();
    ASSERT_EQ(laufA.code, 0) << laufA.aus << laufA.fehler;
    ASSERT_EQ(laufB.code, 0) << laufB.aus << laufB.fehler;
    const kern::Konfig k = einstellungen();
    EXPECT_FALSE(k.StandVon(adresse("a")).empty()) << test::leseDatei(konfig);
    EXPECT_FALSE(k.StandVon(adresse("b")).empty()) << test::leseDatei(konfig);
  }
}

// While the window's folder dialog is open (the window has read the
// settings), a console updates folder B and another undoes folder A; then
// the player picks folder C. Each field ends as the last run that changed it
// left it: the folder is the window's C, the installed release is B's, which
// the undo in A must not clear, and the time B's update acted on stays.
TEST_F(EinstellungenE2E, EachFieldEndsAsTheLastRunThatChangedItLeftIt) {
  tor.oeffneBei(1);
  const fs::path a = spielordner("A");
  const fs::path b = spielordner("B");
  const fs::path c = spielordner("C");
  ASSERT_EQ(konsole(a, "a").code, 0);
  ASSERT_EQ(einstellungen().InstalliertIn(a.string()), "2026.12-a");

  steuerung::Steuerung fenster;
  fenster.Parameter.KonfigPfad = konfig.string();
  fenster.Parameter.ManifestURL = adresse("a");
  fenster.P.OrdnerWaehlen = [&](const std::string&) {
    const test::Lauf update = konsole(b, "b");
    EXPECT_EQ(update.code, 0) << update.aus;
    const test::Lauf undo = konsole(a, "a", {"--rueckgaengig"});
    EXPECT_EQ(undo.code, 0) << undo.aus;
    return kern::Resultat<std::string>(c.string());
  };
  const steuerung::Antwort antwort =
      fenster.Bearbeite(kern::Kontext::hintergrund(), {.ID = 1, .Befehl = "ordner_waehlen", .Daten = ""});
  ASSERT_TRUE(antwort.OK) << antwort.Fehler;

  const kern::Konfig k = einstellungen();
  EXPECT_EQ(k.Ordner, c.string());
  EXPECT_EQ(k.Installiert, "2026.12-b");
  EXPECT_EQ(k.InstOrdner, b.string());
  EXPECT_FALSE(k.StandVon(adresse("a")).empty());
  EXPECT_FALSE(k.StandVon(adresse("b")).empty());
}

// A settings file with one field of the wrong type: the remembered time of
// the address still refuses an older release, and the run names the field.
TEST_F(EinstellungenE2E, AWronglyTypedFieldKeepsTheRememberedTimes) {
  tor.oeffneBei(1);
  const fs::path a = spielordner("A");
  ASSERT_EQ(konsole(a, "a").code, 0);
  const std::string gemerkt = einstellungen().StandVon(adresse("a"));
  ASSERT_FALSE(gemerkt.empty());

  // An older release from the same address, validly signed.
  std::string alt = test::paketMitWerkzeug(tmp / "paket-alt", release, hauptKey, "2026.11").manifest;
  const std::string zeit = kern::ParseManifest(alt)->Created;
  const std::string frueher = "2020-01-01T00:00:00Z";
  alt.replace(alt.find(zeit), zeit.size(), frueher);
  test::schreibeDatei(tmp / "paket-alt" / "manifest.json", alt);
  const test::Lauf signiert =
      test::fuehreAus(KELVORA_RELEASE_EXE,
                      {"signieren", "--privat", hauptKey, (tmp / "paket-alt" / "manifest.json").string()});
  ASSERT_EQ(signiert.code, 0) << signiert.aus << signiert.fehler;
  ablage.lege("/a/manifest.json", alt);
  ablage.lege("/a/manifest.json.sig", test::leseDatei(tmp / "paket-alt" / "manifest.json.sig"));

  const std::string gut = test::leseDatei(konfig);
  for (const std::string feld : {"installiert", "ordner", "gesperrte_hauptschluessel"}) {
    SCOPED_TRACE(feld);
    // The file as the patcher wrote it, with the field's line in the wrong type.
    std::string text = "{\n  \"" + feld + "\": 5,\n";
    std::istringstream zeilen(gut.substr(gut.find('\n') + 1));
    for (std::string zeile; std::getline(zeilen, zeile);) {
      if (!zeile.starts_with("  \"" + feld + "\":")) text += zeile + "\n";
    }
    test::schreibeDatei(konfig, text);
    const test::Lauf lauf = konsole(a, "a", {"--pruefen"});
    EXPECT_EQ(lauf.code, 2) << lauf.aus;
    EXPECT_NE(lauf.aus.find("ist „" + feld + "“ nicht lesbar und wird übergangen"), std::string::npos)
        << lauf.aus;
    EXPECT_NE(lauf.aus.find(gemerkt), std::string::npos) << lauf.aus;
    EXPECT_EQ(einstellungen().StandVon(adresse("a")), gemerkt);
  }
}

}  // namespace
}  // namespace kelvora
