// The console run in process: the printed blocks byte for byte, when the game
// is started, and the settings upkeep with its notes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "hilfe/ablage.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "konsole/konsole.hpp"

namespace kelvora::konsole {
namespace {

// The exit codes as the process reports them.
constexpr int Fertig = kern::alsZahl(kern::Ausgangscode::Fertig);
constexpr int UpdateVerfuegbar = kern::alsZahl(kern::Ausgangscode::UpdateVerfuegbar);
constexpr int Gescheitert = kern::alsZahl(kern::Ausgangscode::Fehler);

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Checks the three printers byte for byte, reusing one check result for two installed releases.
// The file column is 14 wide even though the longest name has 15 characters: ovhost.txt (10
// characters) gets 5 spaces, abcdefghij.txt (14) gets one, and abcdefghijk.txt (15) also gets just
// one.
TEST(Drucken, BlocksAreExact) {
  kern::Pruefung p;
  p.Manifest.Release = "2026.12";
  p.Manifest.Created = "2026-12-01T10:00:00+01:00";
  p.Signatur = kern::Rolle::Reserve;
  // Only the name and the state of each entry reach the printed block; the other three fields stay
  // empty or zero.
  p.Dateien = {{"ovhost.txt", kern::Zustand::Aktuell, "", 0, {}},
               {"abcdefghij.txt", kern::Zustand::UpdateVerfuegbar, "", 0, {}},
               {"abcdefghijk.txt", kern::Zustand::Fehlt, "", 0, {}}};
  p.Hinweise = {"Hinweis: eins", "Hinweis: zwei"};
  struct Fall {
    std::string installiert;
    std::string kopf;
  };
  // An empty installed release is printed as "unbekannt"; any other value is printed as it stands.
  for (const Fall& f : {Fall{"", "unbekannt"}, Fall{"2026.11", "2026.11"}}) {
    std::ostringstream aus;
    druckePruefung(aus, p, f.installiert);
    EXPECT_EQ(aus.str(), "Installiert: " + f.kopf +
                             ", auf dem Server: 2026.12 (erstellt 2026-12-01T10:00:00+01:00)\n"
                             "Signatur: gültig (Reserveschlüssel)\n"
                             "  ovhost.txt     aktuell\n"
                             "  abcdefghij.txt Update verfügbar\n"
                             "  abcdefghijk.txt fehlt\n"
                             "Hinweis: eins\nHinweis: zwei\n");
  }

  std::ostringstream aus;
  // A result with every list empty prints nothing at all, so the stream is still empty for the
  // next expectation.
  druckeErgebnis(aus, kern::Ergebnis{});
  EXPECT_EQ(aus.str(), "");
  // The five lists print in their member order: replaced, created, backed up, restored, removed.
  // The backed-up names get ".vor-kelvora.bak" appended, and the entries in each list are joined
  // with ", ".
  druckeErgebnis(aus, kern::Ergebnis{{"a", "b"}, {"c"}, {"a", "b"}, {"d"}, {"e", "f"}});
  EXPECT_EQ(aus.str(),
            "Ersetzt: a, b\nNeu angelegt: c\nOriginal gesichert als: a.vor-kelvora.bak, b.vor-kelvora.bak\n"
            "Wiederhergestellt: d\nEntfernt (fehlte vor dem Patcher): e, f\n");

  // Empties the buffer so the next expectation sees only the output of the following call.
  aus.str("");
  druckeAngebot(aus, std::nullopt);
  EXPECT_EQ(aus.str(), "");
  // Without notes the offer is a single line naming both the offered version and this patcher's
  // own version.
  druckeAngebot(aus, kern::PatcherDatei{"1.2.0", "kelvora-patcher-1.2.0.exe", "", 1, ""});
  const std::string angebot =
      "Neue Patcher-Version 1.2.0 verfügbar (diese Version: " + std::string(kern::PatcherVersion) +
      "). Aktualisieren mit --konsole --selbst-update (die Clientdateien sind davon "
      "unabhängig).\n";
  EXPECT_EQ(aus.str(), angebot);
  aus.str("");
  // Notes get a heading and each line is indented by two spaces. The expected text shows that the
  // empty middle line stays empty, with no indentation.
  druckeAngebot(aus,
                kern::PatcherDatei{"1.2.0", "kelvora-patcher-1.2.0.exe", "", 1, "Schneller.\n\nLeiser."});
  EXPECT_EQ(aus.str(), angebot + "Neu in Version 1.2.0:\n  Schneller.\n\n  Leiser.\n");
}

// What a publisher says is new in a release stands in the check while the
// release is still to be installed, after the files and before the notes.
TEST(Drucken, ReleaseNotesWhileAnUpdateIsDue) {
  kern::Pruefung p;
  p.Manifest.Release = "2026.12";
  p.Manifest.Created = "2026-12-01T10:00:00+01:00";
  p.Signatur = kern::Rolle::Haupt;
  p.Dateien = {{"ovhost.txt", kern::Zustand::UpdateVerfuegbar, "", 0, {}}};
  p.Hinweise = {"Hinweis: eins"};
  const std::string kopf =
      "Installiert: 2026.11, auf dem Server: 2026.12 (erstellt 2026-12-01T10:00:00+01:00)\n"
      "Signatur: gültig (Hauptschlüssel)\n"
      "  ovhost.txt     Update verfügbar\n";
  struct Fall {
    const char* was;
    bool updateNoetig;
    std::string notes;
    std::string mitte;
  };
  // Notes are printed only when an update is due and the notes are non-empty. The third case shows
  // that notes of a release already installed are not repeated.
  const Fall faelle[] = {
      {"notes of a release to install", true, "Neue Namen für die Inseln.\nTippfehler behoben.",
       "Neu in 2026.12:\n  Neue Namen für die Inseln.\n  Tippfehler behoben.\n"},
      {"no notes", true, "", ""},
      {"notes of the release already there", false, "Neue Namen für die Inseln.", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // The same check object is reused across cases, so each case sets both fields it varies.
    p.UpdateNoetig = f.updateNoetig;
    p.Manifest.Notes = f.notes;
    std::ostringstream aus;
    druckePruefung(aus, p, "2026.11");
    EXPECT_EQ(aus.str(), kopf + f.mitte + "Hinweis: eins\n");
  }
}

// The fixture builds a game folder with ovgame.exe and an outdated ovhost.txt, and serves a
// release signed with the main key that replaces that file. The settings file path points into the
// temporary folder, where no file exists yet.
class KonsoleTest : public ::testing::Test {
 protected:
  KonsoleTest() {
    fs::create_directory(tmp / "spiel");
    test::schreibeDatei(tmp / "spiel" / "ovgame.exe", "spiel");
    test::schreibeDatei(tmp / "spiel" / "ovhost.txt", "host alt");
    test::Freigabe f;
    f.dateien = {{"ovhost.txt", "host neu"}};
    ablage.lege(test::veroeffentliche(f, haupt));
    hilfen.Lader = test::laderMit(haupt, reserve);
    // Counts starts instead of launching anything, so tests can assert whether and how often the
    // game would have started.
    hilfen.Starter = [this](const kern::Spielstart&) {
      ++starts;
      return kern::ok();
    };
    auftrag.Lauf.Ordner = (tmp / "spiel").string();
    auftrag.Lauf.ManifestURL = ablage.adresse("/r/manifest.json");
    auftrag.Lauf.KonfigPfad = (tmp / "patcher.json").string();
  }

  // Runs the console with a background context. The printed output is handed back only when the
  // caller asks for it.
  int lauf(const Auftrag& a, std::string* ausgabe = nullptr) {
    std::ostringstream aus;
    const int code = Ausfuehren(kern::Kontext::hintergrund(), a, hilfen, aus);
    if (ausgabe) *ausgabe = aus.str();
    return code;
  }
  // Reads back whatever the runs left in the settings file.
  kern::Konfig konfig() const { return kern::LadeKonfig(auftrag.Lauf.KonfigPfad).value(); }

  test::TempOrdner tmp;
  test::Testschluessel haupt, reserve;
  test::Ablage ablage;
  Hilfen hilfen;
  Auftrag auftrag;
  int starts = 0;
};

TEST_F(KonsoleTest, GameStartsOnlyAfterASuccessfulUpdate) {
  struct Fall {
    std::string name;
    bool rueckgaengig;
    std::string manifestPfad;
    int code;
    int starts;
  };
  // A failed update never starts the game, and an undo does not start it either, even with Spielen
  // set.
  const Fall faelle[] = {
      {"update fails", false, "/fehlt/manifest.json", Gescheitert, 0},
      {"update", false, "/r/manifest.json", Fertig, 1},
      {"undo", true, "/r/manifest.json", Fertig, 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    starts = 0;
    Auftrag a = auftrag;
    a.Spielen = true;
    a.Rueckgaengig = f.rueckgaengig;
    a.Lauf.ManifestURL = ablage.adresse(f.manifestPfad);
    std::string aus;
    EXPECT_EQ(lauf(a, &aus), f.code) << aus;
    EXPECT_EQ(starts, f.starts);
    // The start message must be the final output exactly in the case where the starter was called.
    EXPECT_EQ(aus.ends_with("Orvandel wird gestartet (ovgame.exe patchme).\n"), f.starts == 1) << aus;
  }
}

// A folder remembered as a relative path is taken in absolute: the game,
// started inside the folder, gets a program path that still leads to it.
TEST_F(KonsoleTest, RememberedRelativeFolderStartsTheGame) {
  test::schreibeDatei(auftrag.Lauf.KonfigPfad, R"({"ordner": "spiel"})");
  std::optional<kern::Spielstart> gestartet;
  hilfen.Starter = [&gestartet](const kern::Spielstart& s) {
    gestartet = s;
    return kern::ok();
  };
  const fs::path vorher = fs::current_path();
  // With the working directory at the temporary folder, "spiel" resolves to the game folder.
  fs::current_path(tmp.pfad());
  Auftrag a = auftrag;
  a.Lauf.Ordner.clear();
  a.Spielen = true;
  std::string aus;
  const int code = lauf(a, &aus);
  // The directory is restored before the ASSERTs, because a failing ASSERT returns from the test
  // and would otherwise leave the process in the wrong directory.
  fs::current_path(vorher);
  ASSERT_EQ(code, Fertig) << aus;
  const std::string ordner = (tmp / "spiel").string();
  EXPECT_NE(aus.find("Ordner:   " + ordner + "\n"), std::string::npos) << aus;
  ASSERT_TRUE(gestartet);
  EXPECT_EQ(gestartet->Programm, (tmp / "spiel" / "ovgame.exe").string());
  EXPECT_EQ(gestartet->Ordner, ordner);
}

// The steps share one settings file and build on each other, so their order matters: each one
// expects exactly what the previous step left.
TEST_F(KonsoleTest, SettingsUpkeep) {
  // A check remembers nothing.
  Auftrag a = auftrag;
  a.Lauf.NurPruefen = true;
  // The outdated ovhost.txt makes a check-only run report an available update.
  EXPECT_EQ(lauf(a), UpdateVerfuegbar);
  EXPECT_FALSE(fs::exists(auftrag.Lauf.KonfigPfad));

  // A given folder is remembered before the run, also when the run fails.
  a = auftrag;
  a.Lauf.ManifestURL = ablage.adresse("/fehlt/manifest.json");
  // The missing manifest makes the run fail, yet the given folder is already in the file.
  EXPECT_EQ(lauf(a), Gescheitert);
  kern::Konfig erwartet;
  erwartet.Ordner = auftrag.Lauf.Ordner;
  EXPECT_EQ(konfig(), erwartet);

  // Without --ordner the remembered folder is used; an update records the
  // release, and the core remembers when it was created.
  a = auftrag;
  a.Lauf.Ordner.clear();
  EXPECT_EQ(lauf(a), Fertig);
  erwartet.Installiert = "2026.12-test";
  erwartet.InstOrdner = auftrag.Lauf.Ordner;
  // Besides the release, the file records the manifest address, its creation time and the signing
  // key's id.
  erwartet.MerkeStand(auftrag.Lauf.ManifestURL, "2026-12-01T10:00:00Z", haupt.id());
  EXPECT_EQ(konfig(), erwartet);

  // An undo that put something back forgets the release, but not how new the
  // newest one acted on was.
  a.Rueckgaengig = true;
  // The Auftrag still has no folder, so the undo uses the remembered one.
  EXPECT_EQ(lauf(a), Fertig);
  erwartet.Installiert.clear();
  erwartet.InstOrdner.clear();
  EXPECT_EQ(konfig(), erwartet);

  // Without a folder at all the run stops before anything else.
  fs::remove(auftrag.Lauf.KonfigPfad);
  std::string aus;
  // With the settings file removed and no --ordner, no folder is known and nothing is attempted.
  EXPECT_EQ(lauf(a, &aus), Gescheitert);
  EXPECT_THAT(aus,
              ::testing::EndsWith("\nFEHLER: kein Orvandel-Ordner bekannt; bitte mit --ordner angeben\n"));
}

TEST_F(KonsoleTest, FolderDialogOnlyWhenNothingNamesAFolder) {
  const std::string keiner = "FEHLER: kein Orvandel-Ordner bekannt; bitte mit --ordner angeben\n";
  struct Fall {
    std::string name;
    bool ordnerAngegeben;
    bool nurPruefen;
    kern::Resultat<std::string> dialog;
    int code;
    int gefragt;
    std::string ende;
  };
  // An empty string from the dialog counts as cancelled and ends like a run with no folder. A
  // check-only run and a run with a given folder never call the dialog, so "/nie" is never used.
  const Fall faelle[] = {
      {"chosen", false, false, auftrag.Lauf.Ordner, Fertig, 1, "Fertig: Stand 2026.12-test installiert.\n"},
      {"cancelled", false, false, std::string(), Gescheitert, 1, keiner},
      {"dialog fails", false, false, kern::Fehler::neu("Ordnerdialog nicht verfügbar (kaputt)"), Gescheitert,
       1, "FEHLER: Ordnerdialog nicht verfügbar (kaputt)\n"},
      {"check only never asks", false, true, auftrag.Lauf.Ordner, Gescheitert, 0, keiner},
      {"folder given", true, false, std::string("/nie"), Fertig, 0,
       "Fertig: Stand 2026.12-test installiert.\n"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Each case starts without settings and with the outdated file again, so a chosen folder leads
    // to a real update every time.
    fs::remove(auftrag.Lauf.KonfigPfad);
    test::schreibeDatei(tmp / "spiel" / "ovhost.txt", "host alt");
    int gefragt = 0;
    hilfen.OrdnerWaehlen = [&] {
      ++gefragt;
      return f.dialog;
    };
    Auftrag a = auftrag;
    if (!f.ordnerAngegeben) a.Lauf.Ordner.clear();
    a.Lauf.NurPruefen = f.nurPruefen;
    std::string aus;
    EXPECT_EQ(lauf(a, &aus), f.code) << aus;
    EXPECT_EQ(gefragt, f.gefragt);
    EXPECT_THAT(aus, ::testing::EndsWith(f.ende));
    // A chosen folder is remembered like one given on the command line.
    if (f.code == Fertig) {
      EXPECT_EQ(konfig().Ordner, auftrag.Lauf.Ordner);
    }
  }
}

TEST_F(KonsoleTest, FailedSavesAreNotesAndKeepTheExitCode) {
  // The settings folder is a file: reading finds nothing, every save fails.
  test::schreibeDatei(tmp / "datei", "");
  Auftrag a = auftrag;
  a.Lauf.KonfigPfad = (tmp / "datei" / "patcher.json").string();
  std::string aus;
  // Failed saves become notes and leave the exit code at Fertig.
  EXPECT_EQ(lauf(a, &aus), Fertig);
  EXPECT_THAT(aus, HasSubstr("\nHinweis: Ordner konnte nicht gemerkt werden: "));
  // The note about the release follows the success line, so the save is attempted after the update
  // has finished.
  EXPECT_THAT(aus, HasSubstr("\nFertig: Stand 2026.12-test installiert.\nHinweis: Stand konnte nicht gemerkt "
                             "werden: "));
  a.Rueckgaengig = true;
  // The undo still ends with its success line; the failed settings update is only a note.
  EXPECT_EQ(lauf(a, &aus), Fertig);
  EXPECT_THAT(aus, HasSubstr("\nHinweis: Einstellungen konnten nicht aktualisiert werden: "));
  EXPECT_THAT(aus, ::testing::EndsWith("\nFertig: Stand vor dem Patcher wiederhergestellt.\n"));

  // A settings file that cannot be read at all ends the run first.
  a.Lauf.KonfigPfad = tmp.pfad().string();
  EXPECT_EQ(lauf(a, &aus), Gescheitert);
  EXPECT_THAT(aus, HasSubstr("\nFEHLER: Einstellungen nicht lesbar: "));
}

// Self-update stops before any client-folder work in both cases: when no newer patcher is offered
// and when the own exe path is empty.
TEST_F(KonsoleTest, SelfUpdateNeitherExaminesNorTouchesTheClientFolder) {
  Auftrag a = auftrag;
  a.SelbstUpdate = true;
  const std::string banner =
      kern::format("Kelvora-Patcher %s – deutsche Clientdateien für Kelvora Revidur\n", kern::PatcherVersion);
  struct Fall {
    std::string name;
    std::string exe;
    std::string fehler;
  };
  const Fall faelle[] = {
      {"no offer", (tmp / "kelvora-patcher").string(),
       "das Manifest bietet keine neuere Patcher-Version an (diese Version: " +
           std::string(kern::PatcherVersion) + ")"},
      {"own path unknown", "", "interner Fehler: Pfad der eigenen Exe unbekannt"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    hilfen.Exe = f.exe;
    std::string aus;
    EXPECT_EQ(lauf(a, &aus), Gescheitert);
    // The exact output has only the banner, the manifest line and the error, with no folder line,
    // so the client folder is never examined.
    EXPECT_EQ(aus, banner + "Manifest: " + auftrag.Lauf.ManifestURL + "\nFEHLER: " + f.fehler + "\n");
    // The game file still has its old content, so nothing in the client folder was written.
    EXPECT_EQ(test::leseDatei(tmp / "spiel" / "ovhost.txt"), "host alt");
  }
}

}  // namespace
}  // namespace kelvora::konsole
