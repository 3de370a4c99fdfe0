/*
 * Tests undo of a patched game folder on a fresh temp folder. Each test lays out game files with
 * their ".vor-kelvora.bak" backups and ".vor-kelvora.fehlte" markers, calls Rueckgaengig, and
 * compares the returned Ergebnis lists and the folder's contents. HatSicherung is checked before
 * and after to show whether anything was left to undo. The tests cover: a backup is put back under
 * its name, a marker alone means the file is removed, leftovers of a crashed run are repaired
 * first, a held lock refuses the undo, and failures are injected through greifeEin.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "hilfe/client_ordner.hpp"
#include "hilfe/primitive.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/rueckgaengig.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora::kern {
namespace {

using test::Stand;

}  // namespace

// gtest finds PrintTo by argument-dependent lookup, so it sits in Ergebnis's namespace outside the
// anonymous one; failed comparisons then print the result as JSON.
void PrintTo(const Ergebnis& e, std::ostream* aus) {
  json::Schreiber s;
  schreibeJson(s, e);
  *aus << s.ergebnis();
}

namespace {

class Undo : public ::testing::Test {
 protected:
  std::string o() const { return ordner.pfad().string(); }
  void lege(std::string_view name, std::string_view inhalt) { test::schreibeDatei(ordner / name, inhalt); }

  test::PrimitivWache wache;
  test::TempOrdner ordner;
};

TEST_F(Undo, NothingToUndoChangesNothing) {
  lege("ovgame.exe", "Spiel");
  lege("ovhost.txt", "eigene Datei");
  Stand vorher = test::standVon(ordner.pfad());
  EXPECT_FALSE(HatSicherung(o()));
  auto [e, f] = Rueckgaengig(o());
  EXPECT_FALSE(f) << f.text();
  EXPECT_EQ(e, Ergebnis{});
  // The snapshot taken before must match after, so the player's own ovhost.txt, with no backup or
  // marker beside it, is left untouched.
  EXPECT_EQ(test::standVon(ordner.pfad()), vorher);
}

TEST_F(Undo, RestoresTheFolderFromBeforeThePatcherAfterAnInstallation) {
  test::Mischordner misch(ordner.pfad());
  Gestaged g = misch.stage();
  // Installing from the staged mixed folder leaves backups and markers; undoing them puts back
  // files that had a backup and removes files that were added.
  ASSERT_TRUE(Installieren(o(), misch.status(), g).has_value());
  EXPECT_TRUE(HatSicherung(o()));

  auto [e, f] = Rueckgaengig(o());
  ASSERT_FALSE(f) << f.text();
  EXPECT_EQ(e.Wiederhergest, (std::vector<std::string>{"ovlex_us.txt", "ovhost.txt"}));
  EXPECT_EQ(e.Entfernt, (std::vector<std::string>{"ovrun_us.txt", "ovstr_us.txt"}));
  EXPECT_TRUE(e.Ersetzt.empty() && e.NeuAngelegt.empty() && e.Gesichert.empty());
  EXPECT_EQ(test::standVon(ordner.pfad()), (Stand{{"ovgame.exe", "Spiel"},
                                                  {"ovlex_us.txt", misch.original["ovlex_us.txt"]},
                                                  {"ovhost.txt", misch.original["ovhost.txt"]}}));
  // A successful undo consumes every backup and marker, so nothing is left to undo.
  EXPECT_FALSE(HatSicherung(o()));
}

TEST_F(Undo, BackupAndMarkerTogetherMeanTheBackupWins) {
  lege("ovhost.txt", "neu");
  lege("ovhost.txt.vor-kelvora.bak", "Original");
  lege("ovhost.txt.vor-kelvora.fehlte", "");
  auto [e, f] = Rueckgaengig(o());
  ASSERT_FALSE(f) << f.text();
  EXPECT_EQ(e.Wiederhergest, (std::vector<std::string>{"ovhost.txt"}));
  EXPECT_EQ(test::standVon(ordner.pfad()), (Stand{{"ovhost.txt", "Original"}}));
}

TEST_F(Undo, MarkerAloneCountsAsSomethingToUndo) {
  lege("ovrun_us.txt.vor-kelvora.fehlte", "");
  EXPECT_TRUE(HatSicherung(o()));
  auto [e, f] = Rueckgaengig(o());
  ASSERT_FALSE(f) << f.text();
  EXPECT_EQ(e.Entfernt, (std::vector<std::string>{"ovrun_us.txt"}));
  EXPECT_TRUE(test::standVon(ordner.pfad()).empty());
}

// The ".kelvora-alt" copy and the half-written ".kelvora-neu-" file are left over from an
// interrupted run. Only the backup's content remains afterwards, so both leftovers are gone.
TEST_F(Undo, RepairsACrashedRunFirst) {
  lege("ovhost.txt.kelvora-alt", "voriges Release");
  lege("ovhost.txt.vor-kelvora.bak", "Original");
  lege(".kelvora-neu-ovhost.txt-1", "halb");
  auto [e, f] = Rueckgaengig(o());
  ASSERT_FALSE(f) << f.text();
  EXPECT_EQ(e.Wiederhergest, (std::vector<std::string>{"ovhost.txt"}));
  EXPECT_EQ(test::standVon(ordner.pfad()), (Stand{{"ovhost.txt", "Original"}}));
}

TEST_F(Undo, IsRefusedWhileAnotherRunHoldsTheFolder) {
  lege("ovhost.txt.vor-kelvora.bak", "Original");
  auto frei = Sperre(o());
  ASSERT_TRUE(frei.has_value()) << frei.error().text();
  auto [e, f] = Rueckgaengig(o());
  EXPECT_TRUE(ist(f, ErrLaeuftBereits));
  EXPECT_EQ(e, Ergebnis{});
  (*frei)();
  EXPECT_TRUE(std::filesystem::exists(ordner / "ovhost.txt.vor-kelvora.bak"));
}

// Each failure ends the undo; what was done before it is reported with the error.
TEST_F(Undo, AFailureReportsWhatWasAlreadyUndone) {
  struct Fall {
    std::string was;
    std::string scheitert;  // the path whose change fails
    std::string meldung;
    Ergebnis schonErledigt;
  };
  // Computed once so that eio and the expected paths all use the same folder string.
  const std::string ort = o();
  auto eio = [&](std::string_view op, const std::string& pfad) {
    return format("Schreiben in %s fehlgeschlagen: %s %s: input/output error", ort, op, pfad);
  };
  const std::vector<Fall> faelle = {
      {"restore of the second file", ort + "/ovhost.txt.vor-kelvora.bak",
       "ovhost.txt konnte nicht wiederhergestellt werden: " +
           eio("rename", ort + "/ovhost.txt.vor-kelvora.bak " + ort + "/ovhost.txt") +
           "; das Original liegt weiter in ovhost.txt.vor-kelvora.bak",
       Ergebnis{.Wiederhergest = {"ovlex_us.txt"}, .Entfernt = {"ovrun_us.txt"}}},
      {"marker before a restore", ort + "/ovhost.txt.vor-kelvora.fehlte",
       "ovhost.txt nicht wiederhergestellt: Markierung ovhost.txt.vor-kelvora.fehlte nicht entfernt (" +
           eio("remove", ort + "/ovhost.txt.vor-kelvora.fehlte") +
           "); das Original liegt weiter in ovhost.txt.vor-kelvora.bak",
       Ergebnis{.Wiederhergest = {"ovlex_us.txt"}, .Entfernt = {"ovrun_us.txt"}}},
      {"created file", ort + "/ovrun_us.txt",
       "ovrun_us.txt konnte nicht entfernt werden: " + eio("remove", ort + "/ovrun_us.txt"),
       Ergebnis{.Wiederhergest = {"ovlex_us.txt"}}},
      {"marker after its file", ort + "/ovrun_us.txt.vor-kelvora.fehlte",
       "Markierung ovrun_us.txt.vor-kelvora.fehlte nicht entfernt: " +
           eio("remove", ort + "/ovrun_us.txt.vor-kelvora.fehlte"),
       Ergebnis{.Wiederhergest = {"ovlex_us.txt"}, .Entfernt = {"ovrun_us.txt"}}},
  };
  // From the expected results, ovlex_us.txt is restored before ovrun_us.txt is removed, and
  // ovrun_us.txt is removed before ovhost.txt is touched. For example, when ovrun_us.txt cannot be
  // removed, only ovlex_us.txt has been restored.
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    // Each case rebuilds the folder from scratch, because the previous case's undo already changed
    // it.
    std::filesystem::remove_all(ordner.pfad());
    std::filesystem::create_directory(ordner.pfad());
    lege("ovlex_us.txt", "neu");
    lege("ovlex_us.txt.vor-kelvora.bak", "Original lex");
    lege("ovrun_us.txt", "neu");
    lege("ovrun_us.txt.vor-kelvora.fehlte", "");
    lege("ovhost.txt", "neu");
    lege("ovhost.txt.vor-kelvora.bak", "Original host");
    lege("ovhost.txt.vor-kelvora.fehlte", "");
    // The hook fails with EIO only on the case's path and lets every other operation succeed.
    test::greifeEin(
        [&](int, std::string_view, const std::string& pfad) { return pfad == fall.scheitert ? EIO : 0; });

    auto [e, f] = Rueckgaengig(ort);
    EXPECT_EQ(f.text(), fall.meldung);
    EXPECT_EQ(e, fall.schonErledigt);
    // In every case the first restore has already happened, and the ovhost backup survives the
    // failure intact.
    EXPECT_EQ(test::leseDatei(ordner / "ovlex_us.txt"), "Original lex");
    EXPECT_EQ(test::leseDatei(ordner / "ovhost.txt.vor-kelvora.bak"), "Original host");
  }
}

}  // namespace
}  // namespace kelvora::kern
