/*
 * Tests for installing staged files into a game folder: which files are replaced, newly created or
 * backed up, which file modes result, and how a failure at any single change rolls the folder back
 * to its exact former state. Failures are injected by the number of the primitive call (greifeEin)
 * or by swapping in wrapped system primitives; tests that change the primitives restore them
 * before cleaning up. The rollback tests also check the wording of the error text and that a
 * clean-up followed by an undo still restores the folder from before the patcher. The last two
 * tests cover the wording of single change errors and the JSON form of the result.
 */
#include "kern/spielordner/installieren.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "hilfe/client_ordner.hpp"
#include "hilfe/primitive.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/aenderfehler.hpp"
#include "kern/spielordner/aufraeumen.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/ergebnis.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::kern {
namespace {

using test::Lage;
using test::Stand;

class Installation : public ::testing::Test {
 protected:
  std::string o() const { return ordner.pfad().string(); }
  std::string p(std::string_view name) const { return o() + "/" + std::string(name); }
  // Example: staged("ovhost.txt") is o() + "/.kelvora-neu-ovhost.txt-4711", the path the expected
  // messages name for a staged copy.
  std::string staged(std::string_view name) const { return p(".kelvora-neu-" + std::string(name) + "-4711"); }

  // A failed rename or creation as the installation words it, for EIO.
  std::string umbenennFehler(std::string_view name, std::string_view was, const std::string& von,
                             const std::string& nach) const {
    // The message pattern shared by every failed rename in these tests; `was` is the verb the
    // installation uses, such as "gesichert" or "ersetzt".
    return format(
        "%s konnte nicht %s werden: Schreiben in %s fehlgeschlagen: rename %s %s: input/output error", name,
        was, o(), von, nach);
  }

  test::PrimitivWache wache;
  test::TempOrdner ordner;
  // Declared after ordner because it is built from ordner's path; members are constructed in
  // declaration order.
  test::Mischordner misch{ordner.pfad()};
};

TEST_F(Installation, ReplacesEveryFileAndRecordsThePrePatcherStateOnce) {
  Gestaged g = misch.stage();
  auto e = Installieren(o(), misch.status(), g);
  ASSERT_TRUE(e.has_value()) << e.error().text();
  // Replaced files are listed in the fixture's order, while ovrun_us.txt, which did not exist,
  // counts only as newly created.
  EXPECT_EQ(e->Ersetzt, (std::vector<std::string>{"ovlex_us.txt", "ovhost.txt", "ovstr_us.txt"}));
  EXPECT_EQ(e->NeuAngelegt, (std::vector<std::string>{"ovrun_us.txt"}));
  // Only ovlex_us.txt gets a first backup; ovhost.txt already has one from before, which the check
  // of its backup below confirms.
  EXPECT_EQ(e->Gesichert, (std::vector<std::string>{"ovlex_us.txt"}));
  EXPECT_TRUE(e->Wiederhergest.empty() && e->Entfernt.empty());
  EXPECT_TRUE(g.empty());

  Stand nachher = test::standVon(ordner.pfad());
  EXPECT_EQ(test::lageVon(nachher, "ovlex_us.txt"),
            (Lage{misch.neu["ovlex_us.txt"], misch.original["ovlex_us.txt"]}));
  EXPECT_EQ(test::lageVon(nachher, "ovrun_us.txt"), (Lage{misch.neu["ovrun_us.txt"], std::nullopt, true}));
  EXPECT_EQ(test::lageVon(nachher, "ovhost.txt"),
            (Lage{misch.neu["ovhost.txt"], misch.original["ovhost.txt"]}));
  EXPECT_EQ(test::lageVon(nachher, "ovstr_us.txt"), (Lage{misch.neu["ovstr_us.txt"], std::nullopt, true}));
  EXPECT_EQ(nachher.size(), 9u) << "four files, two backups, two markers, ovgame.exe, nothing else";
}

TEST_F(Installation, LeavesCurrentFilesAloneAndKeepsABackupWhoseFileIsMissing) {
  std::filesystem::remove(ordner / "ovhost.txt");  // as a stop between backup and new file leaves it
  Gestaged g = misch.stage();
  auto status = misch.status();
  status[0].Zustand = Zustand::Aktuell;  // ovlex_us.txt
  status[2].Zustand = Zustand::Fehlt;    // ovhost.txt

  // A current file is left untouched, and a missing file is created anew even though its earlier
  // backup stays.
  auto e = Installieren(o(), status, g);
  ASSERT_TRUE(e.has_value()) << e.error().text();
  EXPECT_EQ(e->NeuAngelegt, (std::vector<std::string>{"ovrun_us.txt", "ovhost.txt"}));
  EXPECT_TRUE(e->Gesichert.empty());
  // Only the current file's staged copy is left over, because every installed copy was moved into
  // place.
  EXPECT_EQ(g.size(), 1u);
  EXPECT_TRUE(g.contains("ovlex_us.txt"));
  Stand nachher = test::standVon(ordner.pfad());
  EXPECT_EQ(test::lageVon(nachher, "ovlex_us.txt"), (Lage{misch.alt["ovlex_us.txt"]}));
  EXPECT_EQ(test::lageVon(nachher, "ovhost.txt"),
            (Lage{misch.neu["ovhost.txt"], misch.original["ovhost.txt"]}));
}

// Staged files are owner-only while unchecked. What is put in place keeps the
// mode of the file it replaces, so everyone sharing the install can still read
// it; a file that did not exist gets the usual mode under the umask.
TEST_F(Installation, ReplacedFilesKeepTheirModeAndNewOnesFollowTheUmask) {
  struct Fall {
    mode_t umask;
    mode_t neu;
  };
  const std::map<std::string, mode_t> bisher = {
      {"ovlex_us.txt", 0644}, {"ovhost.txt", 0604}, {"ovstr_us.txt", 0660}};
  // The expected mode of the new file is 0666 without the umask bits: 022 gives 0644, 027 gives
  // 0640, 077 gives 0600.
  for (const Fall& fall : {Fall{022, 0644}, Fall{027, 0640}, Fall{077, 0600}}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << fall.umask);
    test::TempOrdner frisch;
    test::Mischordner m(frisch.pfad());
    for (const auto& [name, modus] : bisher) ASSERT_EQ(chmod((frisch / name).c_str(), modus), 0);
    // Set before staging and restored right after the install, so that only this run sees it.
    const mode_t vorher = umask(fall.umask);
    Gestaged g = m.stage();
    auto e = Installieren(frisch.pfad().string(), m.status(), g);
    umask(vorher);
    ASSERT_TRUE(e.has_value()) << e.error().text();
    auto modus = [&](const std::string& name) {
      struct stat st {};
      EXPECT_EQ(lstat((frisch / name).c_str(), &st), 0);
      // Keeps the permission bits and drops the file type bits of st_mode.
      return st.st_mode & 07777;
    };
    for (const auto& [name, erwartet] : bisher) {
      SCOPED_TRACE(name);
      EXPECT_EQ(test::leseDatei(frisch / name), m.neu.at(name));
      EXPECT_EQ(modus(name), erwartet);
    }
    EXPECT_EQ(modus("ovrun_us.txt"), fall.neu);
  }
}

TEST_F(Installation, AFileThatWasNotStagedRollsTheRunBack) {
  Gestaged g = misch.stage();
  // Deletes the staged copy and its entry, as if unpacking had skipped this file.
  std::filesystem::remove(g.at("ovhost.txt"));
  g.erase("ovhost.txt");
  auto e = Installieren(o(), misch.status(), g);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().text(),
            "interne Prüfung: ovhost.txt nicht entpackt. Alle Dateien wurden zurückgelegt, es wurde nichts "
            "geändert");
  // Removes the staged copies still left so that the folder can be compared with its state before
  // staging.
  g.Entferne();
  EXPECT_EQ(test::standVon(ordner.pfad()), misch.vorher);
}

// Each change of the run fails in turn; everything goes back to what it was.
TEST_F(Installation, AFailureAtAnyChangeRollsBackToTheExactFormerFolder) {
  const std::string rest = ". Alle Dateien wurden zurückgelegt, es wurde nichts geändert";
  // Change numbers count the primitive calls of a run in the fixture's order: 1 backs up
  // ovlex_us.txt, 2 puts it in place, 3 creates the marker for the missing ovrun_us.txt, 4 puts it
  // in place, 5 and 7 move the current ovhost.txt and ovstr_us.txt aside, 6 and 8 put their new
  // copies in place.
  const std::vector<std::pair<int, std::string>> faelle = {
      {1, umbenennFehler("ovlex_us.txt", "gesichert", p("ovlex_us.txt"), p("ovlex_us.txt.vor-kelvora.bak"))},
      {2, umbenennFehler("ovlex_us.txt", "ersetzt", staged("ovlex_us.txt"), p("ovlex_us.txt"))},
      {3,
       format(
           "Markierung ovrun_us.txt.vor-kelvora.fehlte nicht angelegt: Schreiben in %s fehlgeschlagen: open "
           "%s: input/output error",
           o(), p("ovrun_us.txt.vor-kelvora.fehlte"))},
      {4, umbenennFehler("ovrun_us.txt", "ersetzt", staged("ovrun_us.txt"), p("ovrun_us.txt"))},
      {5, umbenennFehler("ovhost.txt", "ersetzt", p("ovhost.txt"), p("ovhost.txt.kelvora-alt"))},
      {6, umbenennFehler("ovhost.txt", "ersetzt", staged("ovhost.txt"), p("ovhost.txt"))},
      {7, umbenennFehler("ovstr_us.txt", "ersetzt", p("ovstr_us.txt"), p("ovstr_us.txt.kelvora-alt"))},
      {8, umbenennFehler("ovstr_us.txt", "ersetzt", staged("ovstr_us.txt"), p("ovstr_us.txt"))},
  };
  for (const auto& [k, meldung] : faelle) {
    SCOPED_TRACE("change " + std::to_string(k));
    test::TempOrdner frisch;
    test::Mischordner m(frisch.pfad());
    std::string ort = frisch.pfad().string();
    Gestaged g = m.stage();
    // Only call number k fails with EIO; every other call goes through.
    test::greifeEin([k](int n, std::string_view, const std::string&) { return n == k ? EIO : 0; });

    auto e = Installieren(ort, m.status(), g);
    ASSERT_FALSE(e.has_value());
    std::string erwartet = meldung;
    // The messages were built with the fixture's folder, but this case runs in a fresh one, so
    // each occurrence is swapped; stepping by ort.size() skips past the inserted path.
    for (std::size_t i = 0; (i = erwartet.find(o(), i)) != std::string::npos; i += ort.size()) {
      erwartet.replace(i, o().size(), ort);
    }
    EXPECT_EQ(e.error().text(), erwartet + rest);
    g.Entferne();
    EXPECT_EQ(test::standVon(frisch.pfad()), m.vorher);
  }
}

TEST_F(Installation, PutsFilesBackLastFirst) {
  Gestaged g = misch.stage();
  std::vector<std::string> danach;
  test::greifeEin([&](int n, std::string_view art, const std::string& pfad) {
    // Calls after the failing change 6 are the rollback, recorded with their kind and path.
    if (n > 6) danach.push_back(std::string(art) + " " + pfad);
    return n == 6 ? EIO : 0;  // the third file's final rename
  });
  auto e = Installieren(o(), misch.status(), g);
  ASSERT_FALSE(e.has_value());
  // The rollback undoes the changes in reverse: the moved-aside ovhost.txt comes back first and
  // the first backup of ovlex_us.txt is renamed back last.
  EXPECT_EQ(danach, (std::vector<std::string>{
                        "umbenennen " + p("ovhost.txt.kelvora-alt"),
                        "entfernen " + p("ovrun_us.txt"),
                        "entfernen " + p("ovrun_us.txt.vor-kelvora.fehlte"),
                        "umbenennen " + p("ovlex_us.txt.vor-kelvora.bak"),
                    }));
}

TEST_F(Installation, RemovingTheMovedAsideFilesMayFailWithoutHarm) {
  // Calls 9 and 10 are the removals of the two moved-aside files, which happen after all eight
  // changes succeeded.
  for (int k : {9, 10}) {
    SCOPED_TRACE(k);
    test::TempOrdner frisch;
    test::Mischordner m(frisch.pfad());
    Gestaged g = m.stage();
    test::greifeEin([k](int n, std::string_view, const std::string&) { return n == k ? EIO : 0; });
    auto e = Installieren(frisch.pfad().string(), m.status(), g);
    ASSERT_TRUE(e.has_value()) << e.error().text();
    EXPECT_EQ(e->Ersetzt.size(), 3u);
    Stand nachher = test::standVon(frisch.pfad());
    // Nine entries as after a full install, plus the moved-aside file whose removal failed.
    EXPECT_EQ(nachher.size(), 10u) << "one .kelvora-alt stays for the next clean-up";
    for (const auto& [name, inhalt] : m.neu) EXPECT_EQ(nachher[name], inhalt);
  }
}

// The renames must be on disk before the contents from before the run are
// deleted; when the folder cannot be flushed, those contents stay.
TEST_F(Installation, FlushesTheFolderBeforeDeletingTheFormerContents) {
  for (bool flushGelingt : {true, false}) {
    SCOPED_TRACE(flushGelingt ? "flush works" : "flush fails");
    test::TempOrdner frisch;
    test::Mischordner m(frisch.pfad());
    const std::string ort = frisch.pfad().string();
    Gestaged g = m.stage();
    std::vector<std::string> ablauf;
    auto p = systemPrimitive();
    auto echt = p;
    p.Umbenennen = [&](const std::string& von, const std::string& nach) {
      ablauf.push_back("umbenennen");
      return echt.Umbenennen(von, nach);
    };
    p.Entfernen = [&](const std::string& pfad) {
      ablauf.push_back("entfernen " + std::filesystem::path(pfad).filename().string());
      return echt.Entfernen(pfad);
    };
    // Only the flush of the game folder itself is recorded and, when asked, made to fail; flushes
    // of other files go to the real primitive.
    p.Synchron = [&](OffeneDatei& d) -> Status {
      if (d.pfad() != ort) return echt.Synchron(d);
      ablauf.push_back("Ordner auf Platte");
      if (!flushGelingt) return systemFehler("sync", ort, EIO);
      return echt.Synchron(d);
    };
    setzePrimitive(p);

    auto e = Installieren(ort, m.status(), g);
    ASSERT_TRUE(e.has_value()) << e.error().text();
    // Seven of the eight changes are renames; change 3 creates a marker instead.
    std::vector<std::string> erwartet(7, "umbenennen");  // the missing file gets a marker instead
    erwartet.push_back("Ordner auf Platte");
    if (flushGelingt) {
      erwartet.push_back("entfernen ovhost.txt.kelvora-alt");
      erwartet.push_back("entfernen ovstr_us.txt.kelvora-alt");
    }
    EXPECT_EQ(ablauf, erwartet);
    Stand nachher = test::standVon(frisch.pfad());
    // When the flush fails, both moved-aside files stay: 9 entries plus 2.
    EXPECT_EQ(nachher.size(), flushGelingt ? 9u : 11u);
    for (const auto& [name, inhalt] : m.neu) EXPECT_EQ(nachher[name], inhalt);
    // Restores the real primitives so the next case and test start unmodified.
    test::setzeSystemPrimitive();
  }
}

// What a rollback step that is itself made to fail reports.
std::string offenerPosten(std::string_view art, const std::string& pfad) {
  std::string datei = std::filesystem::path(pfad).filename();
  auto endetMit = [&](std::string_view endung) { return datei.ends_with(endung); };
  // The name is cut at the first of the two suffixes; when neither is present both finds give npos
  // and the whole name stays, as for ovrun_us.txt.
  std::string name = datei.substr(0, std::min(datei.find(".kelvora-alt"), datei.find(".vor-kelvora")));
  // Example: renaming "ovlex_us.txt.vor-kelvora.bak" gives "ovlex_us.txt (Original in
  // ovlex_us.txt.vor-kelvora.bak)".
  if (art == "umbenennen" && endetMit(".bak")) return format("%s (Original in %s)", name, datei);
  if (art == "umbenennen") return format("%s (voriger Stand in %s)", name, datei);
  if (endetMit(".fehlte")) return format("%s (Markierung %s nicht entfernt)", name, datei);
  return format("%s (fehlte vorher, neue Datei nicht entfernt)", name);
}

// The change k fails and then step j of its rollback: the message names exactly
// what stayed, and nothing from before the patcher is lost.
TEST_F(Installation, AFailingRollbackNamesWhatCouldNotBePutBack) {
  int geprueft = 0;
  for (int k = 1; k <= 8; ++k) {
    // j grows until the run makes no call numbered k + j, which means its rollback has fewer than
    // j steps.
    for (int j = 1;; ++j) {
      SCOPED_TRACE("change " + std::to_string(k) + ", rollback step " + std::to_string(j));
      test::TempOrdner frisch;
      test::Mischordner m(frisch.pfad());
      std::string ort = frisch.pfad().string();
      Gestaged g = m.stage();
      std::string posten;
      test::greifeEin([&](int n, std::string_view art, const std::string& pfad) {
        // Change k fails first; the rollback's j-th step, call k + j, then fails too and its
        // expected report is noted.
        if (n == k) return EIO;
        if (n == k + j) {
          posten = offenerPosten(art, pfad);
          return EIO;
        }
        return 0;
      });
      auto e = Installieren(ort, m.status(), g);
      ASSERT_FALSE(e.has_value());
      if (posten.empty()) break;  // the rollback had fewer than j steps
      ++geprueft;
      const std::string& text = e.error().text();
      EXPECT_NE(
          text.find(". Zurücklegen unvollständig: " + posten +
                    ". Sicherungen bleiben erhalten; ein neuer Versuch oder „Rückgängig“ setzt dort an"),
          std::string::npos)
          << text;
      // The incomplete rollback note must be the end of the message, after the text of the first
      // failure.
      EXPECT_TRUE(text.ends_with("setzt dort an")) << text;

      // A clean-up and an undo still bring back the folder from before the patcher.
      test::setzeSystemPrimitive();
      g.Entferne();
      // Clean-up first removes what the run left, then the undo brings back the originals from
      // their backups.
      ASSERT_TRUE(aufraeumen(ort).has_value());
      auto [r, fehler] = Rueckgaengig(ort);
      ASSERT_FALSE(fehler) << fehler.text();
      Stand s = test::standVon(frisch.pfad());
      EXPECT_EQ(s, (Stand{{"ovgame.exe", "Spiel"},
                          {"ovlex_us.txt", m.original["ovlex_us.txt"]},
                          {"ovhost.txt", m.original["ovhost.txt"]}}));
    }
  }
  // Across all changes at least eight combinations must have reached a failing rollback step, so
  // the loop cannot pass without checking anything.
  EXPECT_GE(geprueft, 8);
}

// A rollback in which nothing can be put back goes through every step anyway
// and lists them all, last step first; the files from before the patcher survive.
TEST_F(Installation, ARollbackThatFailsThroughoutListsEveryFileInReverseOrder) {
  Gestaged g = misch.stage();
  // Change 8 fails and so does every rollback call after it, which leaves four open items.
  test::greifeEin([](int n, std::string_view, const std::string&) { return n >= 8 ? EIO : 0; });
  auto e = Installieren(o(), misch.status(), g);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().text(),
            umbenennFehler("ovstr_us.txt", "ersetzt", staged("ovstr_us.txt"), p("ovstr_us.txt")) +
                ". Zurücklegen unvollständig: ovstr_us.txt (voriger Stand in ovstr_us.txt.kelvora-alt); "
                "ovhost.txt (voriger Stand in ovhost.txt.kelvora-alt); "
                "ovrun_us.txt (fehlte vorher, neue Datei nicht entfernt); "
                "ovlex_us.txt (Original in ovlex_us.txt.vor-kelvora.bak). "
                "Sicherungen bleiben erhalten; ein neuer Versuch oder „Rückgängig“ setzt dort an");

  test::setzeSystemPrimitive();
  g.Entferne();
  ASSERT_TRUE(aufraeumen(o()).has_value());
  auto [r, fehler] = Rueckgaengig(o());
  ASSERT_FALSE(fehler) << fehler.text();
  EXPECT_EQ(test::standVon(ordner.pfad()), (Stand{{"ovgame.exe", "Spiel"},
                                                  {"ovlex_us.txt", misch.original["ovlex_us.txt"]},
                                                  {"ovhost.txt", misch.original["ovhost.txt"]}}));
}

TEST(Aenderfehler, HintsAtTheRunningGameExactlyForAccessDeniedAndFilesInUse) {
  test::TempOrdner ordner;
  const std::string o = ordner.pfad().string();
  // Expected only for EBUSY, ETXTBSY and EACCES; ENOSPC gets the plain write failure wording
  // without it.
  const std::string hinweis = "Läuft Orvandel noch? Dann bitte das Spiel beenden und erneut versuchen.";
  struct Fall {
    int nummer;
    std::string meldung;
    bool keineRechte;
  };
  const std::string ursache = "rename " + o + "/a " + o + "/ovhost.txt: ";
  const std::vector<Fall> faelle = {
      {EBUSY, "ovhost.txt konnte nicht ersetzt werden (" + ursache + "device or resource busy). " + hinweis,
       false},
      {ETXTBSY, "ovhost.txt konnte nicht ersetzt werden (" + ursache + "text file busy). " + hinweis, false},
      {EACCES,
       "ovhost.txt konnte nicht ersetzt werden (" + ursache + "permission denied). " + hinweis +
           " keine Schreibrechte in " + o +
           ". Bitte Schreibrechte für den Ordner einrichten oder Orvandel in einen eigenen Ordner wie "
           "C:\\Orvandel "
           "verschieben. Der Patcher fordert bewusst keine Administratorrechte an.",
       true},
      {ENOSPC,
       "ovhost.txt konnte nicht ersetzt werden: Schreiben in " + o + " fehlgeschlagen: " + ursache +
           "no space left on device",
       false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.nummer);
    Fehler cause = systemFehler("rename", o + "/a " + o + "/ovhost.txt", fall.nummer);
    Fehler f = aenderFehler(o, "ovhost.txt", "ersetzt", cause);
    EXPECT_EQ(f.text(), fall.meldung);
    // Only EACCES is tagged as missing write rights.
    EXPECT_EQ(ist(f, ErrKeineSchreibrechte), fall.keineRechte);
    if (fall.keineRechte) continue;  // there the missing rights are what callers test for
    ASSERT_NE(finde<SystemFehler>(f), nullptr) << "the cause stays recognisable";
    EXPECT_EQ(finde<SystemFehler>(f)->Nummer, fall.nummer);
  }
}

TEST(ErgebnisJson, WritesEveryKeyInFieldOrderAndEmptyListsAsNull) {
  json::Schreiber leer;
  // An empty list is written as null, not as [].
  schreibeJson(leer, Ergebnis{});
  EXPECT_EQ(
      leer.ergebnis(),
      R"({"ersetzt":null,"neu_angelegt":null,"gesichert":null,"wiederhergestellt":null,"entfernt":null})");
  json::Schreiber voll;
  schreibeJson(voll, Ergebnis{{"ovhost.txt", "ovlex_us.txt"}, {"ovrun_us.txt"}, {"ovhost.txt"}, {}, {"a<b"}});
  EXPECT_EQ(
      voll.ergebnis(),
      R"({"ersetzt":["ovhost.txt","ovlex_us.txt"],"neu_angelegt":["ovrun_us.txt"],"gesichert":["ovhost.txt"],)"
      R"("wiederhergestellt":null,"entfernt":["a\u003cb"]})");
}

}  // namespace
}  // namespace kelvora::kern
