/*
 * Tests `aufraeumen`, the clean-up that repairs a game folder left behind by an interrupted run.
 * The fixture writes a `Stand` (file name to content) into a fresh temporary folder, runs the
 * clean-up on the folder's path and compares the folder's `Stand` afterwards. Failure tests swap
 * in file primitives that return errors and switch back with `test::setzeSystemPrimitive` before
 * reading the folder. On failure, the folder must be left unchanged and the error text must say
 * where the earlier state lies.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "hilfe/client_ordner.hpp"
#include "hilfe/primitive.hpp"
#include "kern/spielordner/aufraeumen.hpp"
#include "kern/spielordner/installieren.hpp"

namespace kelvora::kern {
namespace {

using test::Stand;

class Aufraeumen : public ::testing::Test {
 protected:
  // Names are relative to the fixture folder, and content is written as given.
  void lege(const Stand& s) {
    for (const auto& [name, inhalt] : s) test::schreibeDatei(ordner / name, inhalt);
  }
  std::string o() const { return ordner.pfad().string(); }

  // Declared before ordner, so the guard is constructed first and destroyed last.
  test::PrimitivWache wache;
  test::TempOrdner ordner;
};

TEST_F(Aufraeumen, RepairsEachKindOfLeftoverAndKeepsThePrePatcherState) {
  struct Fall {
    std::string was;
    Stand vorher;
    Stand nachher;
  };
  // A .kelvora-alt with no file is renamed back. With a file and a .bak or .fehlte record it is
  // dropped. With a file but no record it becomes the .bak, since it is the only pre-patcher copy.
  // Only names starting with the three temporary prefixes go; .kelvora-sperre and a name merely
  // containing a prefix stay.
  const std::vector<Fall> faelle = {
      {"moved aside, new file not yet in place",
       {{"ovhost.txt.kelvora-alt", "vorher"}, {"ovhost.txt.vor-kelvora.bak", "Original"}},
       {{"ovhost.txt", "vorher"}, {"ovhost.txt.vor-kelvora.bak", "Original"}}},
      {"new file in place, backup kept",
       {{"ovhost.txt.kelvora-alt", "vorher"},
        {"ovhost.txt", "neu"},
        {"ovhost.txt.vor-kelvora.bak", "Original"}},
       {{"ovhost.txt", "neu"}, {"ovhost.txt.vor-kelvora.bak", "Original"}}},
      {"new file in place, marker kept",
       {{"ovhost.txt.kelvora-alt", "vorher"}, {"ovhost.txt", "neu"}, {"ovhost.txt.vor-kelvora.fehlte", ""}},
       {{"ovhost.txt", "neu"}, {"ovhost.txt.vor-kelvora.fehlte", ""}}},
      {"the only copy of the earlier state",
       {{"ovhost.txt.kelvora-alt", "Original"}, {"ovhost.txt", "neu"}},
       {{"ovhost.txt", "neu"}, {"ovhost.txt.vor-kelvora.bak", "Original"}}},
      {"backup without the file",
       {{"ovhost.txt.vor-kelvora.bak", "Original"}},
       {{"ovhost.txt.vor-kelvora.bak", "Original"}}},
      {"temporary files only",
       {{".kelvora-neu-ovhost.txt-1", "x"},
        {".kelvora-download-2", "x"},
        {".kelvora-schreibtest-3", ""},
        {".kelvora-sperre", ""},
        {"ovhost.txt", "eigen"},
        {"notiz.kelvora-neu-", "x"}},
       {{".kelvora-sperre", ""}, {"ovhost.txt", "eigen"}, {"notiz.kelvora-neu-", "x"}}},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    // All cases share one fixture folder, so each starts from an empty one.
    std::filesystem::remove_all(ordner.pfad());
    std::filesystem::create_directory(ordner.pfad());
    lege(fall.vorher);
    auto r = aufraeumen(o());
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(test::standVon(ordner.pfad()), fall.nachher);
  }
}

// Only regular files with temporary names are removed: a directory and a symlink survive, and the
// link's target keeps its content.
TEST_F(Aufraeumen, LeavesFoldersAndLinksWithTemporaryNamesAlone) {
  std::filesystem::create_directory(ordner / ".kelvora-neu-ordner");
  test::schreibeDatei(ordner / "ziel.txt", "bleibt");
  std::filesystem::create_symlink(ordner / "ziel.txt", ordner / ".kelvora-download-link");
  ASSERT_TRUE(aufraeumen(o()).has_value());
  EXPECT_TRUE(std::filesystem::is_directory(ordner / ".kelvora-neu-ordner"));
  EXPECT_TRUE(std::filesystem::is_symlink(ordner / ".kelvora-download-link"));
  EXPECT_EQ(test::leseDatei(ordner / "ziel.txt"), "bleibt");
}

TEST_F(Aufraeumen, SaysWhereTheEarlierStateLiesWhenItCannotBeMoved) {
  struct Fall {
    std::string was;
    Stand vorher;
    std::string meldung;
  };
  const std::string ort = o();
  const std::string alt = ort + "/ovhost.txt.kelvora-alt";
  const std::string schreiben = "Schreiben in " + ort + " fehlgeschlagen: ";
  const std::vector<Fall> faelle = {
      {"put back",
       {{"ovhost.txt.kelvora-alt", "vorher"}},
       "Rest eines abgebrochenen Laufs nicht zurückgelegt: der vorige Stand von ovhost.txt liegt in "
       "ovhost.txt.kelvora-alt (" +
           schreiben + "rename " + alt + " " + ort + "/ovhost.txt: input/output error)"},
      {"remove",
       {{"ovhost.txt.kelvora-alt", "vorher"}, {"ovhost.txt", "neu"}, {"ovhost.txt.vor-kelvora.fehlte", ""}},
       "Rest eines abgebrochenen Laufs ovhost.txt.kelvora-alt nicht entfernt (" + schreiben + "remove " +
           alt + ": input/output error)"},
      {"save",
       {{"ovhost.txt.kelvora-alt", "Original"}, {"ovhost.txt", "neu"}},
       "Rest eines abgebrochenen Laufs nicht gesichert: das Original von ovhost.txt liegt in "
       "ovhost.txt.kelvora-alt (" +
           schreiben + "rename " + alt + " " + ort + "/ovhost.txt.vor-kelvora.bak: input/output error)"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    std::filesystem::remove_all(ordner.pfad());
    std::filesystem::create_directory(ordner.pfad());
    lege(fall.vorher);
    // Every intercepted call fails with EIO whatever its arguments, so the first rename or remove
    // the repair tries fails.
    test::greifeEin([](int, std::string_view, const std::string&) { return EIO; });
    auto r = aufraeumen(ort);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), fall.meldung);
    test::setzeSystemPrimitive();
    // A failed repair must not have moved anything half-way.
    EXPECT_EQ(test::standVon(ordner.pfad()), fall.vorher);
  }
}

TEST_F(Aufraeumen, AnUninspectablePathOrFolderEndsTheCleanUp) {
  auto p = systemPrimitive();
  auto echt = p.DateiInfo;
  // The folder is empty here, yet this path is still queried, so the clean-up inspects each
  // allowed name's .kelvora-alt path directly. Only that one path fails; all others use the real
  // call.
  p.DateiInfo = [echt](const std::string& pfad) -> Resultat<DateiInfo> {
    if (pfad.ends_with("ovrun_us.txt.kelvora-alt")) return systemFehler("lstat", pfad, EIO);
    return echt(pfad);
  };
  setzePrimitive(p);
  auto r = aufraeumen(o());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "ovrun_us.txt.kelvora-alt nicht prüfbar: lstat " + o() +
                                  "/ovrun_us.txt.kelvora-alt: input/output error");

  test::setzeSystemPrimitive();
  // A missing folder fails when the folder is opened, before any file is inspected.
  auto fehlt = aufraeumen(o() + "/gibtsnicht");
  ASSERT_FALSE(fehlt.has_value());
  EXPECT_EQ(fehlt.error().text(), "open " + o() + "/gibtsnicht: no such file or directory");
}

}  // namespace
}  // namespace kelvora::kern
