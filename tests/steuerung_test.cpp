// The controller against the real core: real folders, the real settings file,
// and a recording platform in place of the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "hilfe/client_ordner.hpp"
#include "hilfe/primitive.hpp"
#include "hilfe/steuerungstest.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::steuerung {
namespace {

namespace fs = std::filesystem;
using test::SteuerungTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---- Folder data ------------------------------------------------------------------

TEST_F(SteuerungTest, StartWithoutARememberedFolder) {
  // An address on port 1 of loopback; this test only checks that the reply hands it back unchanged
  // under manifest_url.
  st.Parameter.ManifestURL = "https://127.0.0.1:1/x/manifest.json";
  auto a = frage("start");
  ASSERT_TRUE(a.ok()) << a.fehler();
  // ElementsAre checks both the set and the order of the reply's keys, so any new field or a
  // reordering breaks this line; ordner_fehler is absent here.
  EXPECT_THAT(a.schluessel(), ElementsAre("version", "nur_pruefen", "ordner", "ordner_ok", "installiert",
                                          "manifest_url", "sicherung", "system", "codesigniert"));
  EXPECT_EQ(a.text("version"), "1.0.0");
  EXPECT_FALSE(a.wahr("nur_pruefen"));
  EXPECT_EQ(a.text("ordner"), "");
  EXPECT_FALSE(a.wahr("ordner_ok"));
  EXPECT_EQ(a.text("installiert"), "");
  EXPECT_EQ(a.text("manifest_url"), "https://127.0.0.1:1/x/manifest.json");
  EXPECT_FALSE(a.wahr("sicherung"));
  // This tree builds for Linux and signs nothing: the page must not warn of
  // a Windows start.
  EXPECT_EQ(a.text("system"), "linux");
  // codesigniert is false in this build, so the page gets no signing claim to show.
  EXPECT_FALSE(a.wahr("codesigniert"));
}

// The first start after a self-update says so; a page loaded again later
// (after its process crashed, say) does not.
TEST_F(SteuerungTest, StartSaysOnceThatASelfUpdateBroughtThisVersion) {
  // Set once before two starts: the first reply carries selbst_aktualisiert as true, and the
  // second leaves the key out entirely rather than sending false.
  st.NachSelbstUpdate = true;
  auto erste = frage("start");
  ASSERT_TRUE(erste.ok()) << erste.fehler();
  EXPECT_TRUE(erste.wahr("selbst_aktualisiert"));
  auto zweite = frage("start");
  ASSERT_TRUE(zweite.ok()) << zweite.fehler();
  EXPECT_THAT(zweite.schluessel(), ::testing::Not(::testing::Contains("selbst_aktualisiert")));
}

TEST_F(SteuerungTest, StartShowsTheRememberedFolder) {
  struct Fall {
    const char* was;
    bool spiel;
    bool sicherung;
    std::string instOrdner;  // where the release was recorded
    std::string_view installiert;
  };
  // installiert shows the release only when it was recorded for this same folder: the second case
  // records r7 for a sibling folder and gets "". The third case records it for this folder, so r7
  // shows even though the game is missing.
  const Fall faelle[] = {
      {"client folder with a backup, release recorded for it", true, true, client.string(), "r7"},
      {"client folder, release recorded for another folder", true, false,
       (client.parent_path() / "anderer").string(), ""},
      {"folder without the game", false, true, client.string(), "r7"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Each case rebuilds the folder from empty, so the exe or backup of an earlier case cannot
    // leak into the next.
    fs::remove_all(client);
    fs::create_directories(client);
    if (f.spiel) test::schreibeDatei(client / "ovgame.exe", "Spiel");
    if (f.sicherung) test::schreibeDatei(client / "ovhost.txt.vor-kelvora.bak", "alt");
    // Writes the settings file with the folder, the installed release and the folder that release
    // was recorded for.
    merkeOrdner(client, "r7", f.instOrdner);
    // The reply echoes NurPruefen as nur_pruefen; tying it to the game's absence lets one table
    // check both.
    st.Parameter.NurPruefen = !f.spiel;

    auto a = frage("start");
    ASSERT_TRUE(a.ok()) << a.fehler();
    EXPECT_EQ(a.text("ordner"), client.string());
    EXPECT_EQ(a.wahr("nur_pruefen"), !f.spiel);
    EXPECT_EQ(a.text("installiert"), f.installiert);
    EXPECT_EQ(a.wahr("ordner_ok"), f.spiel);
    // sicherung is true only when the folder is a client folder and holds a .vor-kelvora.bak file.
    EXPECT_EQ(a.wahr("sicherung"), f.spiel && f.sicherung);
    if (f.spiel) {
      // For a client folder, the data must be a non-empty object with no ordner_fehler field.
      EXPECT_FALSE(a.daten()->Objekt.empty() || kern::json::feld(*a.daten(), "ordner_fehler"));
    } else {
      // The folder error is the exact text kern::PruefeOrdner gives for the same path.
      EXPECT_EQ(a.text("ordner_fehler"), kern::PruefeOrdner(client.string()).error().text());
      EXPECT_THAT(a.text("ordner_fehler"), HasSubstr("kein Orvandel-Ordner"));
    }
  }
}

// ---- Choosing the folder ----------------------------------------------------------

TEST_F(SteuerungTest, ChoosingTheFolder) {
  const fs::path anderer = tmp / "Leer";
  fs::create_directories(anderer);
  merkeOrdner(client, "r7", client.string());
  // A byte-for-byte snapshot, so later steps can prove the settings file was not rewritten at all.
  const std::string vorher = test::leseDatei(konfigPfad);

  // Cancelled: nothing else in the reply, the settings file untouched.
  st.P.OrdnerWaehlen = [](const std::string&) { return kern::Resultat<std::string>(""); };
  // An empty path from the dialog means cancelled: the reply holds only abgebrochen.
  auto a = frage("ordner_waehlen");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_THAT(a.schluessel(), ElementsAre("abgebrochen"));
  EXPECT_TRUE(a.wahr("abgebrochen"));
  EXPECT_EQ(test::leseDatei(konfigPfad), vorher);

  // Not a client folder: shown with its error, not remembered.
  st.P.OrdnerWaehlen = [&](const std::string&) { return kern::Resultat<std::string>(anderer.string()); };
  // A folder without ovgame.exe is shown with its error, and the settings file is not rewritten.
  a = frage("ordner_waehlen");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_EQ(a.text("ordner"), anderer.string());
  EXPECT_FALSE(a.wahr("ordner_ok"));
  EXPECT_THAT(a.text("ordner_fehler"), HasSubstr("kein Orvandel-Ordner"));
  EXPECT_EQ(a.text("installiert"), "");
  EXPECT_FALSE(a.wahr("sicherung"));
  EXPECT_EQ(test::leseDatei(konfigPfad), vorher);

  // A client folder is remembered; the other settings stay.
  const fs::path zweiter = tmp / "Zweiter Client";
  fs::create_directories(zweiter);
  test::schreibeDatei(zweiter / "ovgame.exe", "Spiel");
  // A .fehlte marker counts as a backup just like .bak, which is why sicherung is true below.
  test::schreibeDatei(zweiter / "ovrun_us.txt.vor-kelvora.fehlte", "");
  std::string geoeffnetBei;
  // Records the path the dialog is opened at, to check it starts from the remembered folder.
  st.P.OrdnerWaehlen = [&](const std::string& start) {
    geoeffnetBei = start;
    return kern::Resultat<std::string>(zweiter.string());
  };
  a = frage("ordner_waehlen");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_EQ(geoeffnetBei, client.string()) << "the dialog opens at the remembered folder";
  EXPECT_EQ(a.text("ordner"), zweiter.string());
  EXPECT_TRUE(a.wahr("ordner_ok"));
  EXPECT_TRUE(a.wahr("sicherung"));
  // InstOrdner still names the first folder, so the new folder shows no installed release while
  // the settings keep r7 and its folder.
  EXPECT_EQ(a.text("installiert"), "");  // recorded for the first folder only
  EXPECT_EQ(konfig().Ordner, zweiter.string());
  EXPECT_EQ(konfig().Installiert, "r7");
  EXPECT_EQ(konfig().InstOrdner, client.string());
}

TEST_F(SteuerungTest, ChoosingTheFolderFails) {
  merkeOrdner(tmp / "alt");
  const std::string vorher = test::leseDatei(konfigPfad);

  // With the fixture's platform as it stands, the command fails with this fixed text and carries
  // no data object.
  auto a = frage("ordner_waehlen");
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "Ordnerdialog nicht verfügbar");
  EXPECT_EQ(a.daten(), nullptr);

  st.P.OrdnerWaehlen = [](const std::string&) {
    return kern::Resultat<std::string>(kern::Fehler::neu("Dialog kaputt"));
  };
  a = frage("ordner_waehlen");
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "Dialog kaputt");

  // The settings file cannot be replaced.
  st.P.OrdnerWaehlen = [&](const std::string&) { return kern::Resultat<std::string>(client.string()); };
  // Writes to the settings fail with EIO: the error keeps its prefix plus the system text, and the
  // file stays as it was.
  einstellungenSchreibgeschuetzt();
  a = frage("ordner_waehlen");
  EXPECT_FALSE(a.ok());
  EXPECT_THAT(a.fehler(), StartsWith("Ordner konnte nicht gemerkt werden: "));
  EXPECT_THAT(a.fehler(), HasSubstr("input/output error"));
  EXPECT_EQ(test::leseDatei(konfigPfad), vorher);
}

// ---- Undo ---------------------------------------------------------------------------

TEST_F(SteuerungTest, UndoRestoresAndForgetsTheInstalledRelease) {
  // A .bak marker means the file existed before and is restored; a .fehlte marker means it did
  // not, so the file is removed.
  test::schreibeDatei(client / "ovhost.txt", "neu");
  test::schreibeDatei(client / "ovhost.txt.vor-kelvora.bak", "original");
  test::schreibeDatei(client / "ovrun_us.txt", "neu");
  test::schreibeDatei(client / "ovrun_us.txt.vor-kelvora.fehlte", "");
  merkeOrdner(client, "r7", client.string());

  auto a = frage("rueckgaengig");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_THAT(a.schluessel(), ElementsAre("ergebnis", "sicherung"));
  EXPECT_FALSE(a.wahr("sicherung"));
  // ergebnis holds five fields; wiederhergestellt and entfernt are lists of file names.
  EXPECT_EQ(a.wert("ergebnis").Objekt.size(), 5u);
  EXPECT_EQ(kern::json::feld(a.wert("ergebnis"), "wiederhergestellt")->Liste.at(0).Text, "ovhost.txt");
  EXPECT_EQ(kern::json::feld(a.wert("ergebnis"), "entfernt")->Liste.at(0).Text, "ovrun_us.txt");
  // Afterwards only the game and the restored host file remain; the marker files are gone too.
  EXPECT_EQ(test::standVon(client), (test::Stand{{"ovgame.exe", "Spiel"}, {"ovhost.txt", "original"}}));
  EXPECT_EQ(konfig().Installiert, "");
  EXPECT_EQ(konfig().InstOrdner, "");
  EXPECT_EQ(konfig().Ordner, client.string());

  // Nothing to undo: the settings stay as they are.
  merkeOrdner(client, "r7", client.string());
  a = frage("rueckgaengig");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_EQ(konfig().Installiert, "r7");
}

TEST_F(SteuerungTest, UndoThatFailsHalfwayStillForgetsTheReleaseAndSaysWhenSavingFails) {
  test::schreibeDatei(client / "ovhost.txt", "neu");
  test::schreibeDatei(client / "ovhost.txt.vor-kelvora.bak", "original host");
  test::schreibeDatei(client / "ovlex_us.txt", "neu");
  test::schreibeDatei(client / "ovlex_us.txt.vor-kelvora.bak", "original lex");
  merkeOrdner(client, "r7", client.string());
  const std::string vorher = test::leseDatei(konfigPfad);

  // The host file's restore fails after the lex file's, and so does every
  // write in the settings folder.
  const std::string host = (client / "ovhost.txt.vor-kelvora.bak").string();
  // Fails the host backup's restore and every write to the settings. The lex file is still
  // restored first, sicherung stays true for the host backup left behind, and a hinweis reports
  // the settings that could not be saved.
  einstellungenSchreibgeschuetzt(host);
  auto a = frage("rueckgaengig");
  EXPECT_FALSE(a.ok());
  EXPECT_THAT(a.fehler(), HasSubstr("ovhost.txt"));
  EXPECT_THAT(a.schluessel(), ElementsAre("ergebnis", "sicherung", "hinweis"));
  EXPECT_TRUE(a.wahr("sicherung"));
  EXPECT_EQ(kern::json::feld(a.wert("ergebnis"), "wiederhergestellt")->Liste.at(0).Text, "ovlex_us.txt");
  EXPECT_THAT(a.text("hinweis"), StartsWith("Die Einstellungen konnten nicht aktualisiert werden: "));
  EXPECT_EQ(test::leseDatei(konfigPfad), vorher);

  // Saving works again: the half-done undo forgets the release all the same.
  test::setzeSystemPrimitive();
  test::greifeEin([&](int, std::string_view, const std::string& pfad) { return pfad == host ? EIO : 0; });
  // Recreates the lex backup so the second undo again restores part of the folder before failing
  // on the host file.
  test::schreibeDatei(client / "ovlex_us.txt.vor-kelvora.bak", "original lex");
  a = frage("rueckgaengig");
  EXPECT_FALSE(a.ok());
  // No hinweis now, and the release is forgotten even though the undo failed partway.
  EXPECT_THAT(a.schluessel(), ElementsAre("ergebnis", "sicherung"));
  EXPECT_EQ(konfig().Installiert, "");
}

TEST_F(SteuerungTest, UndoNeedsAClientFolder) {
  // A remembered folder that does not exist fails the folder check before anything is undone.
  merkeOrdner(tmp / "fehlt");
  auto a = frage("rueckgaengig");
  EXPECT_FALSE(a.ok());
  EXPECT_THAT(a.fehler(), HasSubstr("kein Orvandel-Ordner"));
  EXPECT_EQ(a.daten(), nullptr);
}

// ---- Links ----------------------------------------------------------------------------

TEST_F(SteuerungTest, LinksOpenOnlyTheFixedTargets) {
  struct Fall {
    std::string daten;
    std::string adresse;  // empty: "unbekannter Link"
  };
  // Keys match in any case but values must match exactly, so "Kelvora" fails. A non-string, a
  // non-object, an empty object and empty data each give "unbekannter Link" and open nothing.
  const Fall faelle[] = {
      {R"({"ziel":"quelltext"})",
       std::string(kern::Webseite) + "patcher/Kelvora-Patcher-1.0.0-quelltext.zip"},
      {R"({"ZIEL":"kelvora"})", std::string(kern::Webseite)},
      {R"({"ziel":"webview2"})", std::string(kern::WebView2Seite)},
      {R"({"ziel":"https://example.com/"})", ""},
      {R"({"ziel":"Kelvora"})", ""},
      {R"({"ziel":42})", ""},
      {R"("kelvora")", ""},
      {R"({})", ""},
      {"", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.daten);
    // Counted before each call, so each case must open exactly one address, or none.
    const std::size_t vorher = geoeffnet().size();
    auto a = frage("link", f.daten);
    if (f.adresse.empty()) {
      EXPECT_FALSE(a.ok());
      EXPECT_EQ(a.fehler(), "unbekannter Link");
      EXPECT_EQ(geoeffnet().size(), vorher);
    } else {
      EXPECT_TRUE(a.ok()) << a.fehler();
      // On success the data is an empty object, not null.
      EXPECT_THAT(a.schluessel(), ElementsAre());
      EXPECT_NE(a.daten(), nullptr);
      ASSERT_EQ(geoeffnet().size(), vorher + 1);
      EXPECT_EQ(geoeffnet().back(), f.adresse);
    }
  }

  // A failing platform passes its error text through, and the reply still carries an empty data
  // object.
  st.P.OeffneLink = [](const std::string&) { return kern::Status(kern::Fehler::neu("kein Browser")); };
  auto a = frage("link", R"({"ziel":"kelvora"})");
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "kein Browser");
  ASSERT_NE(a.daten(), nullptr);
  EXPECT_THAT(a.schluessel(), ElementsAre());

  // With no way to open links, the reply is the same as for an unknown target.
  st.P.OeffneLink = nullptr;
  a = frage("link", R"({"ziel":"kelvora"})");
  EXPECT_EQ(a.fehler(), "unbekannter Link");
}

// ---- Order of the checks ---------------------------------------------------------------

TEST_F(SteuerungTest, ErrorsBeforeAnyCommandRuns) {
  merkeOrdner(client);
  auto a = frage("loeschen");
  EXPECT_FALSE(a.ok());
  // The unknown name is quoted in the error, so the empty command shows as "".
  EXPECT_EQ(a.fehler(), "unbekannter Befehl \"loeschen\"");
  EXPECT_EQ(a.daten(), nullptr);
  a = frage("");
  EXPECT_EQ(a.fehler(), "unbekannter Befehl \"\"");

  // An unreadable settings file comes before the command name.
  st.Parameter.KonfigPfad = tmp.pfad().string();
  for (std::string_view befehl : {"start", "loeschen", "rueckgaengig"}) {
    a = frage(std::string(befehl));
    EXPECT_FALSE(a.ok());
    EXPECT_THAT(a.fehler(), StartsWith("Einstellungen nicht lesbar: ")) << befehl;
  }
  // The light commands need no settings.
  EXPECT_TRUE(frage("abbrechen").ok());
  EXPECT_TRUE(frage("link", R"({"ziel":"kelvora"})").ok());
}

TEST_F(SteuerungTest, CancelWhileIdleIsAcceptedAndDoesNothing) {
  merkeOrdner(client);
  auto a = frage("abbrechen");
  ASSERT_TRUE(a.ok());
  EXPECT_THAT(a.schluessel(), ElementsAre("abgebrochen"));
  EXPECT_TRUE(a.wahr("abgebrochen"));
  // The cancel request is recorded even while idle, yet the start that follows still succeeds.
  EXPECT_TRUE(st.Abbrechen());
  // The next operation is not affected by the earlier request.
  EXPECT_TRUE(frage("start").ok());
}

TEST_F(SteuerungTest, ASecondOperationIsRefusedAtOnceWhileTheFolderDialogIsOpen) {
  merkeOrdner(client);
  // offen signals that the dialog is open; the shared future keeps it open until the test releases
  // it, so the requests below surely overlap it.
  std::promise<void> offen, schliessen;
  auto geschlossen = schliessen.get_future().share();
  st.P.OrdnerWaehlen = [&](const std::string&) {
    offen.set_value();
    geschlossen.wait();
    return kern::Resultat<std::string>("");
  };
  auto dialog = std::async(std::launch::async, [&] { return frage("ordner_waehlen"); });
  offen.get_future().wait();

  // Every heavy command, a second folder dialog included, is refused at once with no data instead
  // of waiting for the dialog.
  for (std::string_view befehl : {"start", "ordner_waehlen", "rueckgaengig", "pruefen", "aktualisieren",
                                  "patcher_aktualisieren", "spielen", "loeschen"}) {
    auto a = frage(std::string(befehl));
    EXPECT_FALSE(a.ok()) << befehl;
    EXPECT_EQ(a.fehler(), "es läuft bereits ein Vorgang") << befehl;
    EXPECT_EQ(a.daten(), nullptr) << befehl;
  }
  // The light commands are served meanwhile; a cancel reaches nothing cancellable.
  EXPECT_TRUE(frage("link", R"({"ziel":"kelvora"})").ok());
  EXPECT_TRUE(frage("abbrechen").wahr("abgebrochen"));

  // Closing the dialog returns an empty path, so that reply reads as cancelled; the start
  // afterwards shows the busy state has been cleared.
  schliessen.set_value();
  EXPECT_TRUE(dialog.get().wahr("abgebrochen"));
  EXPECT_TRUE(frage("start").ok());
}

}  // namespace
}  // namespace kelvora::steuerung
