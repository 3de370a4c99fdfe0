// The console self-update of the real executable: a keyed patcher replaces
// itself with a real newer build that the release tool published on a
// loopback HTTPS server. A plain build has no keys and accepts no manifest;
// scripts/test runs this file in its keyed build and passes the private keys
// in KELVORA_TEST_SCHLUESSEL and the newer patcher in KELVORA_TEST_NEUER_PATCHER.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hilfe/client_ordner.hpp"
#include "hilfe/patcherstart.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using test::abdruck;
using test::leseDatei;
using test::Stand;
using test::TempOrdner;

const std::string banner =
    kern::format("Kelvora-Patcher %s – deutsche Clientdateien für Kelvora Revidur\n", kern::PatcherVersion);

class SelbstUpdateE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* schluessel = std::getenv("KELVORA_TEST_SCHLUESSEL");
    const char* neu = std::getenv("KELVORA_TEST_NEUER_PATCHER");
    if (kern::eingebauteSchluessel[0].empty() || schluessel == nullptr || neu == nullptr) {
      GTEST_SKIP() << "needs the keyed build of scripts/test with KELVORA_TEST_SCHLUESSEL and "
                      "KELVORA_TEST_NEUER_PATCHER";
    }
    privat = std::string(schluessel) + "/haupt.key";
    neuer = neu;
    neueVersion = test::versionVon(neuer);
    fs::copy_file(KELVORA_PATCHER_EXE, exe);
    alteBytes = leseDatei(exe);
  }

  test::Lauf patcher(std::vector<std::string> args) {
    args.insert(args.end(), {"--konfig", (einstellungen / "patcher.json").string()});
    return test::fuehreAus(exe, args);
  }

  TempOrdner ordner;
  TempOrdner einstellungen;
  test::Releaseserver releases;
  std::string exe = (ordner / "kelvora-patcher").string();
  std::string privat;
  std::string neuer;
  std::string neueVersion;
  std::string alteBytes;
};

TEST_F(SelbstUpdateE2E, ReplacesItselfAndTheNextStartClearsThePreviousVersion) {
  const std::string url = releases.veroeffentliche("r", privat, test::PatcherAngebot{neuer, neueVersion});
  const test::Lauf lauf = patcher({"--konsole", "--selbst-update", "--manifest-url", url});
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  EXPECT_EQ(lauf.aus,
            banner + "Manifest: " + url + "\n" +
                kern::format("Lade Patcher %s (%d Bytes).\n", neueVersion,
                             static_cast<std::int64_t>(fs::file_size(neuer))) +
                "Fertig: Patcher auf Version " + neueVersion + " aktualisiert (" + exe +
                "). Die vorige Version liegt bis zum nächsten Start als kelvora-patcher.alt daneben. "
                "Bitte den Patcher erneut starten; die Clientdateien wurden nicht geprüft.\n");
  EXPECT_EQ(lauf.fehler, "");

  // The executable's path now answers with the new version; the old one lies beside it.
  EXPECT_EQ(test::fuehreAus(exe, {"--version"}).aus,
            std::string(kern::ProbeAntwortPraefix) + neueVersion + "\n");
  EXPECT_EQ(abdruck(ordner.pfad()),
            abdruck(Stand{{"kelvora-patcher", leseDatei(neuer)}, {"kelvora-patcher.alt", alteBytes}}));

  // The next start, in any mode but --version, removes it.
  EXPECT_TRUE(test::starteUndRaeumeAuf(exe));
  EXPECT_EQ(abdruck(ordner.pfad()), abdruck(Stand{{"kelvora-patcher", leseDatei(neuer)}}));
}

TEST_F(SelbstUpdateE2E, AManifestThisPatcherIsTooOldForStillUpdatesIt) {
  const std::string url =
      releases.veroeffentliche("mindest", privat, test::PatcherAngebot{neuer, neueVersion}, neueVersion);
  TempOrdner spiel;
  test::schreibeDatei(spiel / "ovgame.exe", "spiel");

  const test::Lauf pruefen =
      patcher({"--konsole", "--pruefen", "--ordner", spiel.pfad().string(), "--manifest-url", url});
  EXPECT_EQ(pruefen.code, 2);
  EXPECT_NE(
      pruefen.aus.find(kern::format("FEHLER: patcher zu alt: dieser Patcher hat Version %s, das Manifest "
                                    "verlangt mindestens %s",
                                    kern::PatcherVersion, neueVersion)),
      std::string::npos)
      << pruefen.aus;

  const test::Lauf selbst = patcher({"--konsole", "--selbst-update", "--manifest-url", url});
  EXPECT_EQ(selbst.code, 0) << selbst.aus;
  EXPECT_EQ(test::fuehreAus(exe, {"--version"}).aus,
            std::string(kern::ProbeAntwortPraefix) + neueVersion + "\n");
}

TEST_F(SelbstUpdateE2E, WithoutANewerOfferNothingChanges) {
  const std::string url = releases.veroeffentliche("kein", privat);
  const Stand vorher = abdruck(ordner.pfad());
  const test::Lauf lauf = patcher({"--konsole", "--selbst-update", "--manifest-url", url});
  EXPECT_EQ(lauf.code, 2);
  EXPECT_EQ(lauf.aus, banner + "Manifest: " + url +
                          "\nFEHLER: das Manifest bietet keine neuere Patcher-Version an (diese Version: " +
                          std::string(kern::PatcherVersion) + ")\n");
  EXPECT_EQ(abdruck(ordner.pfad()), vorher);
}

}  // namespace
}  // namespace kelvora
