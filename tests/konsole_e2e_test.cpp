// The real patcher executable of a keyed build, run on the command line
// against a real HTTPS server with a test CA, with releases made by the real
// release tool, real client folders and a settings file of the test's own.
// A plain build has no keys: these run in the build with the test keys, their
// private halves in KELVORA_TEST_SCHLUESSEL, and under Wine against the
// Windows build (KELVORA_TEST_WINDOWS_PATCHER).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "hilfe/ablage.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/gebaute_schluessel.hpp"
#include "hilfe/https_server.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/roher_https_server.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "hilfe/vertrauen.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora {
namespace {

using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
namespace fs = std::filesystem;
using Dateien = std::vector<std::pair<std::string, std::string>>;

const std::string banner = "Kelvora-Patcher " + std::string(kern::PatcherVersion) +
                           " – deutsche Clientdateien für Kelvora Revidur\n";
const std::string release = "2026.12-e2e";
const Dateien neu = {{"ovlex_us.txt", "Lexikon, übersetzt\n"},
                     {"ovrun_us.txt", "Laufzeittexte, übersetzt\n"},
                     {"ovhost.txt", "login.kelvora.example\n"},
                     {"ovstr_us.txt", "Zeichenketten, übersetzt\n"}};

class KonsoleE2E : public test::MitGebautenSchluesseln {
 protected:
  void SetUp() override {
    MitGebautenSchluesseln::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(ordner);
    test::schreibeDatei(ordner / "ovgame.exe", "MZ spiel");
    test::schreibeDatei(ordner / "ovlex_us.txt", "Lexicon, English\n");
    test::schreibeDatei(ordner / "ovhost.txt", "login.kelvora.example\n");
    original = test::standVon(ordner);
  }

  // A release made by the release tool from `dateien`, signed with `key`.
  test::Veroeffentlichung paket(const Dateien& dateien, const std::string& key,
                                const std::string& r = release, const std::vector<std::string>& mehr = {}) {
    return test::paketMitWerkzeug(tmp / ("paket-" + std::to_string(++pakete)), dateien, key, r, mehr);
  }
  // The signature file the release tool writes for `manifest` with `key`,
  // whatever its creation time.
  std::string signiere(const std::string& manifest, const std::string& key) {
    const fs::path datei = tmp / ("signiert-" + std::to_string(++pakete) + ".json");
    test::schreibeDatei(datei, manifest);
    const test::Lauf lauf = test::fuehreAus(
        KELVORA_RELEASE_EXE, {"signieren", "--privat", key, "--zukunft-erlauben", datei.string()});
    EXPECT_EQ(lauf.code, 0) << lauf.fehler;
    return test::leseDatei(datei.string() + ".sig");
  }

  std::string url(const std::string& pfad = "/r/manifest.json") const {
    return test::patcherAdresse(ablage.adresse(pfad));
  }
  std::vector<std::string> argumente(const std::vector<std::string>& mehr,
                                     const std::string& manifestURL = {}) const {
    return test::konsolenArgumente(konfig, ordner, manifestURL.empty() ? url() : manifestURL, mehr);
  }
  test::Lauf patcher(const std::vector<std::string>& mehr, const std::string& manifestURL = {}) const {
    return test::fuehrePatcherAus(KELVORA_PATCHER_EXE, argumente(mehr, manifestURL));
  }
  std::string kopf(const std::string& manifestURL = {}) const {
    return banner + "Ordner:   " + test::patcherPfad(ordner) +
           "\nManifest: " + (manifestURL.empty() ? url() : manifestURL) + "\n";
  }
  // What a check of the fixture's folder against `v` reports after the head.
  static std::string pruefBericht(const test::Veroeffentlichung& v) {
    return "Installiert: unbekannt, auf dem Server: " + release + " (erstellt " + erstellt(v) +
           ")\nSignatur: gültig (Hauptschlüssel)\n"
           "  ovlex_us.txt   Update verfügbar\n  ovrun_us.txt   fehlt\n  ovhost.txt     aktuell\n"
           "  ovstr_us.txt   fehlt\nErgebnis: Update verfügbar (nur geprüft, nichts geändert).\n";
  }
  static std::string erstellt(const test::Veroeffentlichung& v) {
    return kern::ParseManifest(v.manifest)->Created;
  }
  // `v` dated `zeit` instead of the moment the release tool signed it, and
  // signed again by the tool with `key`.
  test::Veroeffentlichung mitZeit(test::Veroeffentlichung v, const std::string& zeit,
                                  const std::string& key) {
    const std::string alt = "\"created\": \"" + erstellt(v) + "\"";
    v.manifest.replace(v.manifest.find(alt), alt.size(), "\"created\": \"" + zeit + "\"");
    v.signatur = signiere(v.manifest, key);
    return v;
  }

  test::TempOrdner tmp;
  // The Windows build gets a folder whose path holds umlauts, as many players' do.
  const fs::path ordner = tmp / (test::windowsPatcher() ? "Orvandel Größe" : "Orvandel");
  const fs::path konfig = tmp / "einstellungen" / "patcher.json";
  test::Stand original;
  int pakete = 0;
  test::Ablage ablage;
};

TEST_F(KonsoleE2E, CheckUpdateAgainAndUndo) {
  const test::Veroeffentlichung v = paket(neu, hauptKey);
  ablage.lege(v);
  const std::string pruefblock = "Signatur: gültig (Hauptschlüssel)\n";
  const std::string zeit = erstellt(v);
  struct Schritt {
    std::string name;
    std::vector<std::string> args;
    int code;
    std::string aus;
  };
  const Schritt schritte[] = {
      {"check, outdated",
       {"--pruefen"},
       1,
       kopf() + "Installiert: unbekannt, auf dem Server: " + release + " (erstellt " + zeit + ")\n" +
           pruefblock +
           "  ovlex_us.txt   Update verfügbar\n  ovrun_us.txt   fehlt\n  ovhost.txt     aktuell\n"
           "  ovstr_us.txt   fehlt\nErgebnis: Update verfügbar (nur geprüft, nichts geändert).\n"},
      {"update",
       {},
       0,
       kopf() + "Lade " + v.zipName + " (" + std::to_string(v.zip.size()) +
           " Bytes).\nZIP geprüft, Dateien werden entpackt und geprüft.\n"
           "Ersetzt: ovlex_us.txt\nNeu angelegt: ovrun_us.txt, ovstr_us.txt\n"
           "Original gesichert als: ovlex_us.txt.vor-kelvora.bak\nFertig: Stand " +
           release + " installiert.\n"},
      {"update with nothing to do",
       {},
       0,
       kopf() + "Installiert: " + release + ", auf dem Server: " + release + " (erstellt " + zeit + ")\n" +
           pruefblock +
           "  ovlex_us.txt   aktuell\n  ovrun_us.txt   aktuell\n  ovhost.txt     aktuell\n"
           "  ovstr_us.txt   aktuell\nAlle Dateien sind aktuell (Stand " +
           release + ").\n"},
      {"check, current",
       {"--pruefen"},
       0,
       kopf() + "Installiert: " + release + ", auf dem Server: " + release + " (erstellt " + zeit + ")\n" +
           pruefblock +
           "  ovlex_us.txt   aktuell\n  ovrun_us.txt   aktuell\n  ovhost.txt     aktuell\n"
           "  ovstr_us.txt   aktuell\nErgebnis: alle Dateien aktuell.\n"},
      {"undo",
       {"--rueckgaengig"},
       0,
       banner + "Ordner:   " + test::patcherPfad(ordner) +
           "\nWiederhergestellt: ovlex_us.txt\nEntfernt (fehlte vor dem Patcher): ovrun_us.txt, "
           "ovstr_us.txt\n"
           "Fertig: Stand vor dem Patcher wiederhergestellt.\n"},
      {"undo with nothing to undo",
       {"--rueckgaengig"},
       0,
       banner + "Ordner:   " + test::patcherPfad(ordner) +
           "\nNichts rückgängig zu machen: keine Sicherung des Patchers gefunden.\n"},
  };
  for (const Schritt& s : schritte) {
    SCOPED_TRACE(s.name);
    const test::Lauf lauf = patcher(s.args);
    EXPECT_EQ(lauf.code, s.code);
    EXPECT_EQ(lauf.aus, s.aus);
    EXPECT_EQ(lauf.fehler, "");
  }
  EXPECT_EQ(ablage.anzahl("/r/" + v.zipName), 1);
  // The exact bytes from before the patcher, and nothing that was missing then.
  EXPECT_EQ(test::standVon(ordner), original);
  kern::Konfig erwartet;
  erwartet.Ordner = test::patcherPfad(ordner);
  erwartet.MerkeStand(url(), zeit, kern::EingebauterSchluesselbund().value().IDs().first);
  // Both go through this system's reader, which makes a Windows patcher's
  // folder (a Windows path) absolute in its own way.
  const fs::path erwartetDatei = tmp / "erwartet.json";
  ASSERT_TRUE(erwartet.Speichere(erwartetDatei.string()));
  EXPECT_EQ(kern::LadeKonfig(konfig.string()).value(), kern::LadeKonfig(erwartetDatei.string()).value());
}

TEST_F(KonsoleE2E, SpielenStartsTheGameAndReturnsWithoutWaiting) {
  ablage.lege(paket(neu, hauptKey));
  // A recording game: it writes its arguments, folder and process ID, then
  // keeps running until the test lets it end, and removes its record then.
  // On Windows it is a small Windows program built for the test.
  const fs::path protokoll = tmp / "spiel.txt";
  const fs::path ende = tmp / "spiel-ende";
  if (test::windowsPatcher()) {
    fs::copy_file(test::windowsAttrappe("spiel"), ordner / "ovgame.exe",
                  fs::copy_options::overwrite_existing);
  } else {
    test::schreibeDatei(ordner / "ovgame.exe",
                        "#!/bin/sh\necho \"$* in $(pwd) pid $$\" > \"$KELVORA_SPIEL_PROTOKOLL.tmp\"\n"
                        "mv \"$KELVORA_SPIEL_PROTOKOLL.tmp\" \"$KELVORA_SPIEL_PROTOKOLL\"\n"
                        "while [ ! -e \"$KELVORA_SPIEL_ENDE\" ]; do sleep 0.1; done\n"
                        "rm \"$KELVORA_SPIEL_PROTOKOLL\"\n");
    fs::permissions(ordner / "ovgame.exe", fs::perms::owner_all);
  }
  // The game inherits the patcher's environment.
  ::setenv("KELVORA_SPIEL_PROTOKOLL", test::patcherPfad(protokoll).c_str(), 1);
  ::setenv("KELVORA_SPIEL_ENDE", test::patcherPfad(ende).c_str(), 1);
  const test::Lauf lauf = patcher({"--spielen"});
  ::unsetenv("KELVORA_SPIEL_PROTOKOLL");
  ::unsetenv("KELVORA_SPIEL_ENDE");
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  EXPECT_THAT(lauf.aus, EndsWith("\nFertig: Stand " + release +
                                 " installiert.\nOrvandel wird gestartet (ovgame.exe patchme).\n"));
  // The patcher has ended; the game runs on: its record is there and stays
  // until the test lets it end.
  for (int i = 0; i < 6000 && !fs::exists(protokoll); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string text = test::leseDatei(protokoll);
  EXPECT_THAT(text, StartsWith("patchme in " + test::patcherPfad(ordner) + " pid "));
  if (!test::windowsPatcher()) {
    const pid_t spiel = std::stoi(text.substr(text.rfind(' ') + 1));
    EXPECT_EQ(kill(spiel, 0), 0) << "the game ended with the patcher";
  }
  EXPECT_TRUE(fs::exists(protokoll)) << "the game ended with the patcher";
  test::schreibeDatei(ende, "");
  // The game ends, removing its record, before the folder it watches goes away;
  // otherwise it would wait for the end signal forever.
  for (int i = 0; i < 6000 && fs::exists(protokoll); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Started from a command prompt, a console run writes into the prompt's own
// console, whole characters and all, and its exit code comes back through
// cmd. Wine draws that console on a terminal, which `script` provides; the
// drawing is read back as text. (A Linux process simply keeps its terminal.)
TEST_F(KonsoleE2E, FromACommandPromptTheLinesAndTheExitCodeArriveThere) {
  ASSERT_TRUE(test::windowsPatcher()) << "only the Windows build attaches to a console";
  const test::Veroeffentlichung v = paket(neu, hauptKey);
  ablage.lege(v);
  // A terminal wide enough that no line wraps.
  std::string befehl = "stty cols 200 rows 50; " + test::shellWort(std::getenv("KELVORA_TEST_WINE")) +
                       " cmd /c " + test::shellWort(std::getenv("KELVORA_TEST_WINDOWS_PATCHER"));
  for (const std::string& a : argumente({"--pruefen"})) befehl += " " + test::shellWort(a);
  const test::Lauf lauf = test::fuehreAus("/usr/bin/script", {"-qec", befehl, "/dev/null"});
  EXPECT_EQ(lauf.code, 1);
  EXPECT_EQ(test::terminalText(lauf.aus), kopf() + pruefBericht(v));
}

// Started from the desktop, without a console or standard handles, a console
// run opens a console window of its own, writes there and keeps the window
// until Enter is pressed in it. The desktop's part is played by a small
// Windows program that reads the window's text and presses Enter.
TEST_F(KonsoleE2E, FromTheDesktopItOpensAConsoleAndWaitsForEnter) {
  ASSERT_TRUE(test::windowsPatcher()) << "only the Windows build opens a console of its own";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "Wine draws the console window on an X display";
  const test::Veroeffentlichung v = paket(neu, hauptKey);
  ablage.lege(v);
  std::vector<std::string> args = {test::patcherPfad(std::getenv("KELVORA_TEST_WINDOWS_PATCHER"))};
  for (const std::string& a : argumente({"--pruefen"})) args.push_back(a);
  const test::Lauf lauf = test::fuehreExeAus(test::windowsAttrappe("desktopstart"), args);
  EXPECT_EQ(lauf.code, 1);
  EXPECT_EQ(lauf.aus, "wartet\n" + kopf() + pruefBericht(v) + "Eingabetaste zum Beenden …");
}

TEST_F(KonsoleE2E, ReloadsOnceAfterABadZipOrABadSignature) {
  const test::Veroeffentlichung v = paket(neu, hauptKey);
  std::string kaputt = v.zip;
  kaputt[kaputt.size() / 3] ^= 0x20;
  const std::string fremd = test::Testschluessel().signaturdatei(v.manifest);
  struct Fall {
    std::string name;
    std::vector<std::string> zips;
    std::vector<std::string> signaturen;
    int code;
    std::string meldung;  // the reload line's start
    int zipAnfragen;
  };
  const Fall faelle[] = {
      {"bad zip, then good", {kaputt, v.zip}, {v.signatur}, 0, "Die ZIP passt nicht zum Manifest (", 2},
      {"bad zip twice", {kaputt, kaputt, v.zip}, {v.signatur}, 2, "Die ZIP passt nicht zum Manifest (", 2},
      {"bad signature, then good",
       {v.zip},
       {fremd, v.signatur},
       0,
       "Das Manifest ist nicht gültig signiert",
       1},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    fs::remove_all(ordner);
    fs::create_directories(ordner);
    for (const auto& [name, inhalt] : original) test::schreibeDatei(ordner / name, inhalt);
    const std::string wo = "/" + std::to_string(&f - faelle) + "/";
    ablage.lege(wo + "manifest.json", v.manifest);
    ablage.lege(wo + "manifest.json.sig", f.signaturen);
    ablage.lege(wo + v.zipName, f.zips);
    const test::Lauf lauf = patcher({}, url(wo + "manifest.json"));
    EXPECT_EQ(lauf.code, f.code) << lauf.aus;
    EXPECT_EQ(ablage.anzahl(wo + v.zipName), f.zipAnfragen);
    std::vector<std::string> meldungen;
    std::istringstream zeilen(lauf.aus);
    for (std::string z; std::getline(zeilen, z);) {
      if (z.starts_with(f.meldung)) meldungen.push_back(z);
    }
    ASSERT_EQ(meldungen.size(), 1u) << lauf.aus;
    EXPECT_THAT(meldungen[0],
                EndsWith(f.name.starts_with("bad zip") ? "; Manifest wird neu geladen."
                                                       : "; Manifest und Signatur werden neu geladen."));
    if (f.code == 0) {
      EXPECT_THAT(lauf.aus, EndsWith("Fertig: Stand " + release + " installiert.\n"));
    } else {
      EXPECT_THAT(lauf.aus, HasSubstr("\nFEHLER: ZIP passt nicht zum Manifest"));
      EXPECT_THAT(lauf.aus, EndsWith(". Es wurde nichts geändert\n"));
      EXPECT_EQ(test::standVon(ordner), original);
    }
  }
}

TEST_F(KonsoleE2E, ReserveKeyBlocksTheMainKeyForGood) {
  ablage.lege(paket(neu, reserveKey));
  test::Lauf lauf = patcher({"--pruefen"});
  EXPECT_EQ(lauf.code, 1) << lauf.aus;
  EXPECT_THAT(lauf.aus, HasSubstr("\nSignatur: gültig (Reserveschlüssel)\n"));
  const kern::Schluesselbund bund = kern::EingebauterSchluesselbund().value();
  EXPECT_TRUE(kern::LadeKonfig(konfig.string())->HauptGesperrt(bund.IDs().first));
  EXPECT_TRUE(fs::exists(kern::SperrMarkierung(konfig.string(), bund.IDs().first)));

  // A later release signed with the main key is refused, by check and update alike.
  ablage.lege(paket(neu, hauptKey, "2027.01-e2e"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--pruefen"}, std::vector<std::string>{}}) {
    lauf = patcher(args);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_THAT(lauf.aus, HasSubstr("\nFEHLER: Das Manifest ist nicht gültig signiert"));
    EXPECT_THAT(lauf.aus,
                EndsWith("Aus Sicherheitsgründen wurde nichts geändert. Bitte später erneut versuchen; "
                         "bleibt der Fehler, im Discord melden\n"));
  }
  EXPECT_EQ(test::standVon(ordner), original);
}

TEST_F(KonsoleE2E, TooOldPatcherPrintsTheOfferFirst) {
  test::schreibeDatei(tmp / "neuer-patcher", "ELF neuer Patcher");
  std::vector<std::string> optionen = test::angebotsoptionen({(tmp / "neuer-patcher").string(), "2.0.0"});
  optionen.insert(optionen.end(), {"--mindest", "2.0.0", "--ohne-versionseintrag"});
  ablage.lege(paket(neu, hauptKey, release, optionen));
  const std::string angebot =
      "Neue Patcher-Version 2.0.0 verfügbar (diese Version: " + std::string(kern::PatcherVersion) +
      "). Aktualisieren mit --konsole --selbst-update (die Clientdateien sind davon "
      "unabhängig).\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--pruefen"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const test::Lauf lauf = patcher(args);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_THAT(lauf.aus, StartsWith(kopf() + angebot + "FEHLER: "));
    EXPECT_THAT(lauf.aus, HasSubstr("2.0.0"));
  }
  EXPECT_EQ(test::standVon(ordner), original);
}

TEST_F(KonsoleE2E, HeldFolderLockEndsAnUpdateAtOnce) {
  ablage.lege(paket(neu, hauptKey));
  // flock locks exclude each other across processes, so this process stands
  // for a window working on the same folder.
  auto frei = kern::Sperre(ordner.string());
  ASSERT_TRUE(frei);
  const test::Lauf lauf = patcher({});
  (*frei)();
  EXPECT_EQ(lauf.code, 2);
  EXPECT_EQ(lauf.aus, kopf() + "FEHLER: " + std::string(kern::ErrLaeuftBereits.Text) + "\n");
  EXPECT_EQ(ablage.anzahl("/r/manifest.json"), 0);
  EXPECT_EQ(test::standVon(ordner), original);
}

// On a terminal a trickling download shows itself: its line on standard error
// is drawn again in place as bytes come, and blanked out before the next line.
// Everywhere else (every other test here reads pipes) standard error stays empty.
TEST_F(KonsoleE2E, ProgressShowsOnATerminalWhileATrickleArrives) {
  ASSERT_FALSE(test::windowsPatcher()) << "script(1) gives the Linux patcher its terminal";
  const test::Veroeffentlichung v = paket(neu, hauptKey);
  ablage.lege(v);
  const std::string zip = v.zip;
  ablage.behandle("/r/" + v.zipName, [zip](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/zip", [zip](std::size_t stelle, httplib::DataSink& s) {
      if (stelle >= zip.size()) {
        s.done();
        return true;
      }
      if (stelle > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return s.write(zip.data() + stelle, std::min<std::size_t>(zip.size() / 4 + 1, zip.size() - stelle));
    });
  });
  std::string befehl = test::shellWort(KELVORA_PATCHER_EXE);
  for (const std::string& a : argumente({})) befehl += " " + test::shellWort(a);
  const test::Lauf lauf = test::fuehreAus("/usr/bin/script", {"-q", "-e", "-c", befehl, "/dev/null"});

  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  const std::string gesamt = std::to_string(v.zip.size()) + " Bytes";
  std::vector<std::string> zeilen;
  for (auto stelle = lauf.aus.find("\rDownload: "); stelle != std::string::npos;
       stelle = lauf.aus.find("\rDownload: ", stelle + 1)) {
    zeilen.push_back(lauf.aus.substr(stelle + 1, lauf.aus.find_first_of("\r\n", stelle + 1) - stelle - 1));
  }
  ASSERT_GE(zeilen.size(), 3u) << lauf.aus;
  EXPECT_THAT(zeilen.front(), StartsWith("Download: 25 % ("));
  EXPECT_THAT(zeilen.back(), StartsWith("Download: 100 % (" + gesamt + " von " + gesamt + ", "));
  // Once half a second has passed, the rate and the time left are there.
  EXPECT_THAT(
      zeilen,
      Contains(MatchesRegex(
          R"(Download: 75 % \([0-9]+ Bytes von [0-9]+ Bytes, [0-9.,]+ (Bytes|KB)/s, noch 0:0[0-9]\))")));
  // The lines the run prints are those of a pipe, the progress blanked out before them.
  EXPECT_THAT(lauf.aus, HasSubstr(" \rZIP geprüft, Dateien werden entpackt und geprüft.\r\n"));
  EXPECT_THAT(lauf.aus, HasSubstr("Fertig: Stand " + release + " installiert.\r\n"));
}

// A server whose certificate the trust does not cover is never asked for
// anything: one issued for another host by the trusted CA, and one for this
// host by a CA nobody trusts. (On Windows the trust is pinned to the test CA
// through curl's CA option; Schannel alone has taken wrong hosts in Wine.)
TEST_F(KonsoleE2E, UntrustedServerCertificateEndsTheRunBeforeAnyRequest) {
  const test::TestCA fremdeCA("Fremde CA");
  struct Fall {
    std::string name;
    const test::TestCA& ca;
    std::string namen;
  };
  const Fall faelle[] = {
      {"certificate for another host", test::vertrauteTestCA(), "DNS:anders.example"},
      {"certificate from an untrusted CA", fremdeCA, "IP:127.0.0.1,DNS:localhost"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    test::HttpsServer server(f.ca, f.namen);
    server.server().Get("/r/manifest.json", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("{}", "application/json");
    });
    server.starte();
    const std::string adresse = test::patcherAdresse(server.adresse("/r/manifest.json"));
    const test::Lauf lauf = patcher({"--pruefen"}, adresse);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_THAT(lauf.aus, StartsWith(kopf(adresse) + "FEHLER: "));
    EXPECT_THAT(lauf.aus, HasSubstr("Verbindung zu " + test::patcherAdresse(server.host())));
    EXPECT_TRUE(server.anfragen().empty());
  }
  EXPECT_EQ(test::standVon(ordner), original);
}

// A server's reason phrase reaches the terminal quoted: escape sequences that
// would clear the screen, print a fake success in green, set the window title
// and hide what follows are shown, not obeyed.
TEST_F(KonsoleE2E, ServerReasonPhraseIsShownQuoted) {
  const std::string grund =
      "Gestört\x1b[2J\x1b[H\x1b[32mFertig: Stand 2099.1 installiert.\x1b]0;Kelvora\a\x1b[8m";
  const test::RoherHttpsServer server(
      test::vertrauteTestCA(),
      "HTTP/1.1 503 " + grund + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  const std::string adresse = test::patcherAdresse(server.adresse("/r/manifest.json"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--pruefen"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const test::Lauf lauf = patcher(args, adresse);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, kopf(adresse) + "FEHLER: Manifest nicht geladen: " + adresse +
                            " antwortet mit \"503 Gestört\\x1b[2J\\x1b[H\\x1b[32mFertig: Stand 2099.1 "
                            "installiert.\\x1b]0;Kelvora\\a\\x1b[8m\"; der Server ist gerade ausgelastet, "
                            "bitte in einigen Minuten erneut versuchen.\n");
  }
  EXPECT_EQ(test::standVon(ordner), original);
}

// A certificate from the trusted CA whose subject name holds escape
// sequences: libcurl's message quotes that name, but only the patcher's own
// German words reach the terminal.
TEST_F(KonsoleE2E, CertificateNamesReachTheTerminalQuoted) {
  const std::string name = "Gestört\x1b[2J\x1b[32mFertig: Stand 2099.1 installiert.\x1b]0;Kelvora\a";
  test::HttpsServer server(test::vertrauteTestCA(), "", name);
  server.starte();
  const std::string adresse = test::patcherAdresse(server.adresse("/r/manifest.json"));
  const test::Lauf lauf = patcher({"--pruefen"}, adresse);
  EXPECT_EQ(lauf.code, 2);
  EXPECT_THAT(lauf.aus, StartsWith(kopf(adresse) + "FEHLER: "));
  EXPECT_TRUE(std::none_of(lauf.aus.begin(), lauf.aus.end(), [](unsigned char c) {
    return c < 0x20 && c != '\n';
  })) << kern::quote(lauf.aus);
  EXPECT_THAT(lauf.aus, Not(HasSubstr("Gestört"))) << lauf.aus;
  EXPECT_EQ(lauf.fehler, "");
  EXPECT_TRUE(server.anfragen().empty());
}

// A manifest dated more than a day ahead of this computer's clock is refused
// by check and update alike, whichever key signed it, and nothing of it is
// remembered: not its time, not a block of the main key. A current release
// installs afterwards, and one dated a little less than a day ahead is acted
// on as any other.
TEST_F(KonsoleE2E, AManifestDatedMoreThanADayAheadIsRefused) {
  fs::create_directories(konfig.parent_path());
  kern::Konfig bisher;
  bisher.Ordner = test::patcherPfad(ordner);
  ASSERT_TRUE(bisher.Speichere(konfig.string()));
  const test::Stand einstellungen = test::standVon(konfig.parent_path());
  const auto inStunden = [](int stunden) {
    return kern::rfc3339({kern::jetzt().Sekunden + stunden * 3600, 0});
  };

  struct Fall {
    std::string name;
    const std::string& key;
  };
  const Fall faelle[] = {{"main key", hauptKey}, {"reserve key", reserveKey}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string wo = "/" + std::to_string(&f - faelle) + "/";
    const std::string zeit = inStunden(72);
    ablage.lege(mitZeit(paket(neu, f.key), zeit, f.key), wo);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--pruefen"}, std::vector<std::string>{}}) {
      SCOPED_TRACE(testing::PrintToString(args));
      const test::Lauf lauf = patcher(args, url(wo + "manifest.json"));
      EXPECT_EQ(lauf.code, 2);
      EXPECT_THAT(lauf.aus, StartsWith(kopf(url(wo + "manifest.json")) + "FEHLER: Das Manifest von " +
                                       url(wo + "manifest.json") + " ist auf " + zeit +
                                       " datiert, mehr als einen Tag nach der Uhrzeit dieses Computers ("));
      EXPECT_THAT(lauf.aus, EndsWith("Bitte Datum und Uhrzeit dieses Computers prüfen. Es wurde nichts "
                                     "geändert\n"));
      EXPECT_EQ(test::standVon(ordner), original);
      EXPECT_EQ(test::standVon(konfig.parent_path()), einstellungen);
    }
  }

  ablage.lege(paket(neu, hauptKey));
  test::Lauf lauf = patcher({});
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  EXPECT_THAT(lauf.aus, EndsWith("Fertig: Stand " + release + " installiert.\n"));

  Dateien spaeter = neu;
  spaeter[0].second = "Lexikon, neu übersetzt\n";
  ablage.lege(mitZeit(paket(spaeter, hauptKey, "2026.12-bald"), inStunden(23), hauptKey));
  lauf = patcher({});
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  EXPECT_THAT(lauf.aus, EndsWith("Fertig: Stand 2026.12-bald installiert.\n"));
  EXPECT_EQ(test::leseDatei(ordner / "ovlex_us.txt"), "Lexikon, neu übersetzt\n");
}

// A server that hands back an older, still validly signed release is refused
// by check and update alike; only a release created later installs again.
TEST_F(KonsoleE2E, OlderReleaseIsRefusedAfterANewerOne) {
  // The release tool signs with the current time; these releases get fixed
  // times, signed again by the tool.
  const auto mitZeit = [&](test::Veroeffentlichung v, const std::string& zeit) {
    return this->mitZeit(std::move(v), zeit, hauptKey);
  };
  Dateien frueher = neu;
  frueher[2].second = "login.alt.example\n";  // a login server that may since have changed hands

  ablage.lege(mitZeit(paket(neu, hauptKey), "2026-12-10T10:00:00Z"));
  test::Lauf lauf = patcher({});
  ASSERT_EQ(lauf.code, 0) << lauf.aus;
  const test::Stand installiert = test::standVon(ordner);
  const test::Stand einstellungen = test::standVon(konfig.parent_path());

  ablage.lege(mitZeit(paket(frueher, hauptKey, "2026.11-alt"), "2026-11-01T10:00:00Z"));
  const std::string fehler =
      "FEHLER: Das Manifest von " + url() +
      " wurde am 2026-11-01T10:00:00Z erstellt und ist älter als die schon angenommene Veröffentlichung vom "
      "2026-12-10T10:00:00Z; eine ältere Veröffentlichung wird nicht wieder installiert. Es wurde nichts "
      "geändert\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--pruefen"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    lauf = patcher(args);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, kopf() + fehler);
    EXPECT_EQ(test::standVon(ordner), installiert);
    EXPECT_EQ(test::standVon(konfig.parent_path()), einstellungen);
  }

  // The publisher goes back by releasing the old files anew.
  ablage.lege(mitZeit(paket(frueher, hauptKey, "2026.12-zurueck"), "2026-12-11T00:00:00Z"));
  lauf = patcher({});
  EXPECT_EQ(lauf.code, 0) << lauf.aus;
  EXPECT_THAT(lauf.aus, EndsWith("Fertig: Stand 2026.12-zurueck installiert.\n"));
  EXPECT_EQ(test::leseDatei(ordner / "ovhost.txt"), "login.alt.example\n");
}

// Every way an update can be refused before it installs: the client folder
// and the settings file stay byte for byte as they were, and no ".kelvora-"
// file is left behind.
TEST_F(KonsoleE2E, RefusedUpdatesChangeNothing) {
  const test::Veroeffentlichung v = paket(neu, hauptKey);
  // Settings that already name the folder, so a run has no reason to write them.
  fs::create_directories(konfig.parent_path());
  kern::Konfig bisher;
  bisher.Ordner = test::patcherPfad(ordner);
  ASSERT_TRUE(bisher.Speichere(konfig.string()));
  const test::Stand einstellungen = test::standVon(konfig.parent_path());

  std::string geaendert = v.manifest;
  geaendert.replace(geaendert.find(release), release.size(), "2026.12-e2f");
  std::string zipKaputt = v.zip;
  zipKaputt[zipKaputt.size() / 2] ^= 0x01;
  // A ZIP that fits the (re-signed) manifest's checksum but not its files.
  const auto neuSigniert = [&](const std::string& zip) {
    std::string m = v.manifest;
    const kern::Manifest alt = kern::ParseManifest(v.manifest).value();
    m.replace(m.find(alt.Zip.SHA256), 64, test::sha256Hex(zip));
    m.replace(m.find("\"size\": " + std::to_string(alt.Zip.Size)),
              std::string("\"size\": " + std::to_string(alt.Zip.Size)).size(),
              "\"size\": " + std::to_string(zip.size()));
    return test::Veroeffentlichung{m, signiere(m, hauptKey), v.zipName, zip};
  };
  Dateien mitExtra = neu;
  mitExtra.emplace_back("ovextra.txt", "unerwartet");
  Dateien veraendert = neu;
  veraendert[2].second = "login.kelvorb.example\n";  // same size, other bytes
  const test::Veroeffentlichung extra = neuSigniert(test::zipVon(mitExtra));
  const test::Veroeffentlichung anders = neuSigniert(test::zipVon(veraendert));

  const int port = ablage.server().port();
  // The same server under the name the patcher does not use for it.
  const std::string andererHost = test::windowsPatcher() ? "127.0.0.1" : "localhost";
  struct Fall {
    std::string name;
    std::function<void(const std::string& wo)> lege;
    std::string fehler;  // what the error says
  };
  const auto gewoehnlich = [&](const test::Veroeffentlichung& x) {
    return [&, x](const std::string& wo) { ablage.lege(x, wo); };
  };
  const std::vector<Fall> faelle = {
      {"no manifest", [](const std::string&) {}, "FEHLER: Manifest nicht geladen: "},
      {"manifest changed after signing",
       [&](const std::string& wo) {
         ablage.lege(test::Veroeffentlichung{geaendert, v.signatur, v.zipName, v.zip}, wo);
       },
       "FEHLER: Das Manifest ist nicht gültig signiert: Signatur (Hauptschlüssel"},
      {"signed by an unknown key",
       [&](const std::string& wo) {
         ablage.lege(test::Veroeffentlichung{v.manifest, test::Testschluessel().signaturdatei(v.manifest),
                                             v.zipName, v.zip},
                     wo);
       },
       "FEHLER: Das Manifest ist nicht gültig signiert: unbekannte Schlüssel-ID"},
      {"no ZIP",
       [&](const std::string& wo) {
         ablage.lege(wo + "manifest.json", v.manifest);
         ablage.lege(wo + "manifest.json.sig", v.signatur);
       },
       "FEHLER: ZIP nicht geladen: "},
      {"ZIP differs from the manifest",
       gewoehnlich(test::Veroeffentlichung{v.manifest, v.signatur, v.zipName, zipKaputt}),
       "FEHLER: ZIP passt nicht zum Manifest: SHA-256 "},
      {"ZIP with an extra entry", gewoehnlich(extra),
       "FEHLER: unerwartete Datei \"ovextra.txt\" in der ZIP. Es wurde nichts geändert"},
      {"ZIP with a changed entry", gewoehnlich(anders), "FEHLER: ovhost.txt in der ZIP hat SHA-256 "},
      {"endless manifest",
       [&](const std::string& wo) {
         ablage.behandle(wo + "manifest.json", [](const httplib::Request&, httplib::Response& res) {
           res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& s) {
             const std::string block(16384, ' ');
             return s.write(block.data(), block.size());
           });
         });
         ablage.lege(wo + "manifest.json.sig", v.signatur);
       },
       "FEHLER: Manifest ist größer als 65536 Bytes"},
      {"redirect to http",
       [&, port](const std::string& wo) {
         ablage.behandle(wo + "manifest.json", [port](const httplib::Request&, httplib::Response& res) {
           res.set_redirect("http://127.0.0.1:" + std::to_string(port) + "/r/manifest.json");
         });
       },
       "Weiterleitung nach http://127.0.0.1:"},
      {"redirect to another host",
       [&, port](const std::string& wo) {
         ablage.behandle(
             wo + "manifest.json", [port, andererHost](const httplib::Request&, httplib::Response& res) {
               res.set_redirect("https://" + andererHost + ":" + std::to_string(port) + "/r/manifest.json");
             });
       },
       "Weiterleitung nach https://" + andererHost + ":"},
      {"stalled ZIP transfer",
       [&](const std::string& wo) {
         ablage.lege(wo + "manifest.json", v.manifest);
         ablage.lege(wo + "manifest.json.sig", v.signatur);
         ablage.behandle(
             wo + v.zipName, [this, n = v.zip.size()](const httplib::Request&, httplib::Response& res) {
               res.set_content_provider(n, "application/zip",
                                        [this](std::size_t offset, std::size_t, httplib::DataSink& s) {
                                          if (offset == 0) return s.write("PK", 2);
                                          ablage.server().warteAufStopp();
                                          return false;
                                        });
             });
       },
       "FEHLER: ZIP-Download abgebrochen: seit 1m0s keine Daten vom Server. Es wurde nichts geändert"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string wo = "/fall" + std::to_string(&f - faelle.data()) + "/";
    f.lege(wo);
    const test::Lauf lauf = patcher({}, url(wo + "manifest.json"));
    EXPECT_EQ(lauf.code, 2);
    EXPECT_THAT(lauf.aus, StartsWith(kopf(url(wo + "manifest.json"))));
    EXPECT_THAT(lauf.aus, HasSubstr(f.fehler));
    EXPECT_THAT(lauf.aus, HasSubstr("\nFEHLER: "));
    EXPECT_THAT(lauf.aus, EndsWith("\n"));
    EXPECT_EQ(test::standVon(ordner), original);
    EXPECT_EQ(test::standVon(konfig.parent_path()), einstellungen);
  }
}

}  // namespace
}  // namespace kelvora
