// The console self-update of the real executable: a keyed patcher replaces
// itself with a real newer build that the release tool published on a
// loopback HTTPS server. A plain build has no keys and accepts no manifest;
// this file runs in the build with the test keys, their private halves in
// KELVORA_TEST_SCHLUESSEL and the newer patcher in KELVORA_TEST_NEUER_PATCHER,
// and once more against the Windows build under Wine
// (KELVORA_TEST_WINDOWS_PATCHER), with a newer Windows build.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "hilfe/client_ordner.hpp"
#include "hilfe/hintergrundlauf.hpp"
#include "hilfe/patcherstart.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/selbstupdate/probe.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using test::abdruck;
using test::leseDatei;
using test::Stand;
using test::TempOrdner;

const std::string banner =
    kern::format("Kelvora-Patcher %s – deutsche Clientdateien für Kelvora Revidur\n", kern::PatcherVersion);

// A new version for Linux that holds its probe up: started with
// KELVORA_ATTRAPPE_MARKE set (as the probe inherits it from the patcher), it
// writes its process ID there and sleeps; otherwise it answers as `version`.
void schreibeHaltendeVersion(const std::string& datei, const std::string& version) {
  test::schreibeDatei(datei,
                      "#!/bin/sh\nif [ -n \"$KELVORA_ATTRAPPE_MARKE\" ]; then\n"
                      "  echo $$ > \"$KELVORA_ATTRAPPE_MARKE.tmp\"; mv \"$KELVORA_ATTRAPPE_MARKE.tmp\" "
                      "\"$KELVORA_ATTRAPPE_MARKE\"\n  exec sleep 600\nfi\necho 'Kelvora-Patcher " +
                          version + "'\n");
  fs::permissions(datei, fs::perms::owner_all);
}

class SelbstUpdateE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* schluessel = std::getenv("KELVORA_TEST_SCHLUESSEL");
    const char* neu = std::getenv("KELVORA_TEST_NEUER_PATCHER");
    ASSERT_FALSE(kern::eingebauteSchluessel[0].empty()) << "runs only in the build with the test keys";
    ASSERT_NE(schluessel, nullptr) << "needs the test keys' folder in KELVORA_TEST_SCHLUESSEL";
    ASSERT_NE(neu, nullptr) << "needs the newer patcher in KELVORA_TEST_NEUER_PATCHER";
    privat = std::string(schluessel) + "/haupt.key";
    neuer = neu;
    // The version the build gave the newer patcher; whether it answers with it
    // is what the tests check.
    neueVersion = KELVORA_NEUE_VERSION;
    const char* windows = std::getenv("KELVORA_TEST_WINDOWS_PATCHER");
    fs::copy_file(test::windowsPatcher() ? windows : KELVORA_PATCHER_EXE, exe);
    alteBytes = leseDatei(exe);
  }

  test::Lauf patcher(std::vector<std::string> args) {
    args.insert(args.end(), {"--konfig", test::patcherPfad(einstellungen / "patcher.json")});
    return test::fuehreExeAus(exe, args);
  }
  // A release under /<name>/ and its address as the patcher under test is given it.
  std::string veroeffentliche(std::string_view name, const std::optional<test::PatcherAngebot>& angebot,
                              std::string_view mindest = {}) {
    return test::patcherAdresse(releases.veroeffentliche(name, privat, angebot, mindest));
  }
  // The final line of a successful run, naming the executable as the patcher writes it.
  std::string fertig(const std::string& version) const {
    return "Fertig: Patcher auf Version " + version + " aktualisiert (" + test::patcherPfad(exe) +
           "). Die vorige Version liegt bis zum nächsten Start als " + name +
           ".alt daneben. "
           "Bitte den Patcher erneut starten; die Clientdateien wurden nicht geprüft.\n";
  }

  TempOrdner ordner;
  TempOrdner einstellungen;
  test::Releaseserver releases;
  // The Windows build keeps its name with ".exe"; the previous version gets ".alt" after that.
  const std::string name = test::windowsPatcher() ? "kelvora-patcher.exe" : "kelvora-patcher";
  std::string exe = (ordner / name).string();
  std::string privat;
  std::string neuer;
  std::string neueVersion;
  std::string alteBytes;
};

TEST_F(SelbstUpdateE2E, ReplacesItselfAndTheNextStartClearsThePreviousVersion) {
  const std::string url = veroeffentliche("r", test::PatcherAngebot{neuer, neueVersion});
  const test::Lauf lauf = patcher({"--konsole", "--selbst-update", "--manifest-url", url});
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  EXPECT_EQ(lauf.aus, banner + "Manifest: " + url + "\n" +
                          kern::format("Lade Patcher %s (%d Bytes).\n", neueVersion,
                                       static_cast<std::int64_t>(fs::file_size(neuer))) +
                          "Die neue Version " + neueVersion + " wird ausprobiert.\n" + fertig(neueVersion));
  EXPECT_EQ(lauf.fehler, "");

  // The executable's path now answers with the new version; the old one lies beside it.
  EXPECT_EQ(test::versionVon(exe), neueVersion);
  EXPECT_EQ(abdruck(ordner.pfad()), abdruck(Stand{{name, leseDatei(neuer)}, {name + ".alt", alteBytes}}));

  // The next start, in any mode but --version, removes it.
  EXPECT_TRUE(test::starteUndRaeumeAuf(exe));
  EXPECT_EQ(abdruck(ordner.pfad()), abdruck(Stand{{name, leseDatei(neuer)}}));
}

// A new version that does not answer as it should is taken out again, and
// the executable's path holds the previous version byte for byte. On Windows
// the new versions are small Windows programs built for the test.
TEST_F(SelbstUpdateE2E, ANewVersionThatFailsItsProbeGivesWayToTheOldOne) {
  const std::string version = "2.0.0";  // what the stand-ins answer
  const std::string nichtWie =
      "FEHLER: Patcher nicht ersetzt: die neue Version " + version + " startet nicht wie erwartet (";
  struct Fall {
    std::string name;     // of the Windows stand-in
    std::string skript;   // the Linux one
    std::string ursache;  // what the probe says
  };
  const Fall faelle[] = {
      {"patcher_fehlercode", "echo 'Kelvora-Patcher " + version + "'; exit 1", "exit status 1"},
      {"patcher_endlos", "exec sleep 600",
       kern::format("keine Antwort nach %v, Prozess beendet: context deadline exceeded",
                    std::chrono::nanoseconds(kern::ProbeFrist))},
  };
  TempOrdner quellen;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::string datei = (quellen / f.name).string();
    if (test::windowsPatcher()) {
      datei = test::windowsAttrappe(f.name);
    } else {
      test::schreibeDatei(datei, "#!/bin/sh\n" + f.skript + "\n");
      fs::permissions(datei, fs::perms::owner_all);
    }
    const std::string url = veroeffentliche(f.name, test::PatcherAngebot{datei, version});
    const test::Lauf lauf = patcher({"--konsole", "--selbst-update", "--manifest-url", url});
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, banner + "Manifest: " + url + "\n" +
                            kern::format("Lade Patcher %s (%d Bytes).\n", version,
                                         static_cast<std::int64_t>(fs::file_size(datei))) +
                            "Die neue Version " + version + " wird ausprobiert.\n" + nichtWie + f.ursache +
                            "). Die bisherige Version wurde wiederhergestellt\n");
    EXPECT_EQ(abdruck(ordner.pfad()), abdruck(Stand{{name, alteBytes}}));
    EXPECT_EQ(test::versionVon(exe), kern::PatcherVersion);
  }
}

// A kill of the patcher while its swap is under way, in the one step that
// takes time (the new version's probe; here a version that holds it up),
// leaves an executable at its path that answers --version, with the previous
// version beside it. On Windows the kill is a signal to Wine's process.
TEST_F(SelbstUpdateE2E, AKillDuringTheSwapLeavesAnExecutableThatAnswers) {
  const std::string version = "2.0.0";  // what the stand-in answers
  TempOrdner quellen;
  std::string datei = (quellen / "patcher_haelt").string();
  if (test::windowsPatcher()) {
    datei = test::windowsAttrappe("patcher_haelt");
  } else {
    schreibeHaltendeVersion(datei, version);
  }
  const std::string url = veroeffentliche("haelt", test::PatcherAngebot{datei, version});
  const fs::path marke = quellen / "probe-laeuft";
  const auto [programm, argumente] =
      test::exeAufruf(exe, {"--konsole", "--selbst-update", "--manifest-url", url, "--konfig",
                            test::patcherPfad(einstellungen / "patcher.json")});
  test::Hintergrundlauf lauf(programm, argumente, {{"KELVORA_ATTRAPPE_MARKE", test::patcherPfad(marke)}});
  for (int i = 0; i < 1200 && !fs::exists(marke); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool probeLief = fs::exists(marke);
  lauf.toete();
  ASSERT_TRUE(probeLief) << "the probe of the new version did not start";
  // On Linux the held probe outlives the killed patcher; on Windows it dies with it.
  if (!test::windowsPatcher()) ::kill(std::stoi(leseDatei(marke)), SIGKILL);

  EXPECT_EQ(test::versionVon(exe), version);
  Stand s = abdruck(ordner.pfad());
  s.erase(std::string(kern::PatcherSperrDatei));  // a killed Linux holder leaves the file; it blocks nobody
  // The mark of a version that has not answered its probe keeps the previous
  // version from the next start's clean-up.
  const Stand erwartet{
      {name, leseDatei(datei)}, {name + ".alt", alteBytes}, {".kelvora-ungeprueft-" + name, ""}};
  EXPECT_EQ(s, abdruck(erwartet));
}

// What a kill leaves is kept by the next start of a patcher there, until a
// version has answered a probe: a self-update then clears it.
TEST_F(SelbstUpdateE2E, TheNextStartKeepsThePreviousVersionOfAnUnprobedSwap) {
  test::schreibeDatei(ordner / (name + ".alt"), "die vorige Version");
  test::schreibeDatei(ordner / (".kelvora-ungeprueft-" + name), "");
  test::starteUndRaeumeAuf(exe);
  Stand s = abdruck(ordner.pfad());
  s.erase(std::string(kern::PatcherSperrDatei));
  EXPECT_EQ(
      s, abdruck(Stand{
             {name, alteBytes}, {name + ".alt", "die vorige Version"}, {".kelvora-ungeprueft-" + name, ""}}));

  const std::string url = veroeffentliche("danach", test::PatcherAngebot{neuer, neueVersion});
  const test::Lauf lauf = patcher({"--konsole", "--selbst-update", "--manifest-url", url});
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  s = abdruck(ordner.pfad());
  s.erase(std::string(kern::PatcherSperrDatei));
  EXPECT_EQ(s, abdruck(Stand{{name, leseDatei(neuer)}, {name + ".alt", alteBytes}}));
}

// Ctrl-C, a closed terminal or SIGTERM while the new version is probed: the
// previous version is back under the patcher's name before the process ends,
// the probe's process is gone, and nothing else is left.
class SelbstUpdateSignalE2E : public SelbstUpdateE2E {};

TEST_F(SelbstUpdateSignalE2E, AnInterruptDuringTheProbePutsThePreviousVersionBack) {
  const std::string version = "2.0.0";  // what the stand-in answers
  TempOrdner quellen;
  const std::string datei = (quellen / "patcher_haelt").string();
  schreibeHaltendeVersion(datei, version);
  const std::string url = veroeffentliche("haelt", test::PatcherAngebot{datei, version});

  for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path marke = quellen / "probe-laeuft";
    fs::remove(marke);
    const fs::path ausgabe = quellen / "ausgabe";
    fs::remove(ausgabe);
    test::Hintergrundlauf lauf(exe,
                               {"--konsole", "--selbst-update", "--manifest-url", url, "--konfig",
                                (einstellungen / "patcher.json").string()},
                               {{"KELVORA_ATTRAPPE_MARKE", marke.string()}}, ausgabe.string());
    for (int i = 0; i < 1200 && !fs::exists(marke); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(marke)) << "the probe of the new version did not start: " << leseDatei(ausgabe);
    const pid_t probe = std::stoi(leseDatei(marke));
    ::kill(lauf.pid(), signal);

    // Ended by the signal it was sent, well before the probe's time limit.
    EXPECT_EQ(lauf.warteAufEnde(std::chrono::seconds(10)), -1) << leseDatei(ausgabe);
    EXPECT_EQ(::kill(probe, 0), -1) << "the probe's process still runs";
    const std::string aus = leseDatei(ausgabe);
    EXPECT_NE(aus.find("Die neue Version 2.0.0 wird ausprobiert.\n"), std::string::npos) << aus;
    EXPECT_NE(aus.find("Patcher nicht ersetzt: das Ausprobieren der neuen Version 2.0.0 wurde unterbrochen. "
                       "Die bisherige Version wurde wiederhergestellt\n"),
              std::string::npos)
        << aus;
    EXPECT_EQ(test::versionVon(exe), kern::PatcherVersion);
    Stand s = abdruck(ordner.pfad());
    s.erase(std::string(kern::PatcherSperrDatei));  // left by a holder that ended at once; it blocks nobody
    EXPECT_EQ(s, abdruck(Stand{{name, alteBytes}}));
  }
}

TEST_F(SelbstUpdateE2E, AManifestThisPatcherIsTooOldForStillUpdatesIt) {
  const std::string url = veroeffentliche("mindest", test::PatcherAngebot{neuer, neueVersion}, neueVersion);
  TempOrdner spiel;
  test::schreibeDatei(spiel / "ovgame.exe", "spiel");

  const test::Lauf pruefen =
      patcher({"--konsole", "--pruefen", "--ordner", test::patcherPfad(spiel.pfad()), "--manifest-url", url});
  EXPECT_EQ(pruefen.code, 2);
  EXPECT_NE(
      pruefen.aus.find(kern::format("FEHLER: patcher zu alt: dieser Patcher hat Version %s, das Manifest "
                                    "verlangt mindestens %s",
                                    kern::PatcherVersion, neueVersion)),
      std::string::npos)
      << pruefen.aus;

  const test::Lauf selbst = patcher({"--konsole", "--selbst-update", "--manifest-url", url});
  EXPECT_EQ(selbst.code, 0) << selbst.aus;
  EXPECT_EQ(test::versionVon(exe), neueVersion);
}

// A manifest may offer a patcher for each system. The patcher under test sees
// only its own system's offer: with just the other system's it offers nothing
// and has nothing to update to; with both it offers and installs its own,
// although the other one is newer still.
TEST_F(SelbstUpdateE2E, EachSystemTakesOnlyItsOwnOffer) {
  const test::PatcherAngebot eigenes{neuer, neueVersion};
  const kern::Zielsystem anderes =
      eigenes.system == kern::Zielsystem::Linux ? kern::Zielsystem::Windows : kern::Zielsystem::Linux;
  TempOrdner quellen;
  test::schreibeDatei(quellen / "fremd", "der Patcher des anderen Systems");
  const test::PatcherAngebot fremdes{(quellen / "fremd").string(), "99999.9.0", anderes};
  TempOrdner spiel;
  test::schreibeDatei(spiel / "ovgame.exe", "spiel");
  const auto pruefe = [&](const std::string& url) {
    return patcher(
        {"--konsole", "--pruefen", "--ordner", test::patcherPfad(spiel.pfad()), "--manifest-url", url});
  };
  const std::string angebotText = "Neue Patcher-Version ";

  const std::string nurFremd =
      test::patcherAdresse(releases.veroeffentliche("nur-fremd", privat, std::vector{fremdes}));
  const Stand vorher = abdruck(ordner.pfad());
  test::Lauf lauf = pruefe(nurFremd);
  EXPECT_EQ(lauf.code, 1) << lauf.aus;
  EXPECT_EQ(lauf.aus.find(angebotText), std::string::npos) << lauf.aus;
  lauf = patcher({"--konsole", "--selbst-update", "--manifest-url", nurFremd});
  EXPECT_EQ(lauf.code, 2);
  EXPECT_EQ(lauf.aus, banner + "Manifest: " + nurFremd +
                          "\nFEHLER: das Manifest bietet keine neuere Patcher-Version an (diese Version: " +
                          std::string(kern::PatcherVersion) + ")\n");
  EXPECT_EQ(abdruck(ordner.pfad()), vorher);

  const std::string beide =
      test::patcherAdresse(releases.veroeffentliche("beide", privat, std::vector{fremdes, eigenes}));
  lauf = pruefe(beide);
  EXPECT_EQ(lauf.code, 1) << lauf.aus;
  EXPECT_NE(lauf.aus.find(angebotText + neueVersion + " verfügbar"), std::string::npos) << lauf.aus;
  EXPECT_EQ(lauf.aus.find(fremdes.version), std::string::npos) << lauf.aus;
  lauf = patcher({"--konsole", "--selbst-update", "--manifest-url", beide});
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  EXPECT_TRUE(lauf.aus.ends_with(fertig(neueVersion))) << lauf.aus;
  EXPECT_EQ(test::versionVon(exe), neueVersion);
  EXPECT_EQ(abdruck(ordner.pfad()), abdruck(Stand{{name, leseDatei(neuer)}, {name + ".alt", alteBytes}}));
}

TEST_F(SelbstUpdateE2E, WithoutANewerOfferNothingChanges) {
  const std::string url = veroeffentliche("kein", std::nullopt);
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
