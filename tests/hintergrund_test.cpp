// The start-up clean-up after a self-update: it waits out the previous
// process on a thread of its own, never delays the run, and never keeps the
// process from ending. And the own executable's path it is given.
#include "main/hintergrund.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "hilfe/client_ordner.hpp"
#include "hilfe/fremde_sperre.hpp"
#include "hilfe/patcherstart.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "main/plattform.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using test::leseDatei;
using test::schreibeDatei;
using test::standVon;
using test::TempOrdner;

// Waits (bounded) until the clean-up has no attempts left.
bool warteAufEnde(const Hintergrundaufraeumen& a) {
  for (int i = 0; i < 20000 && a.laeuft(); ++i) usleep(1000);
  return !a.laeuft();
}

TEST(HintergrundAufraeumen, WaitsForTheLockThenClears) {
  TempOrdner ordner;
  const std::string exe = (ordner / "kelvora-patcher").string();
  schreibeDatei(exe, "neu");
  schreibeDatei(exe + ".alt", "alt");
  schreibeDatei(ordner / ".kelvora-patcher-neu-42", "rest");
  std::optional<Hintergrundaufraeumen> aufraeumen;
  {
    // The previous process still holds the lock while it finishes its self-update.
    test::FremdeSperre vorgaenger(ordner.pfad());
    aufraeumen.emplace(exe);
    EXPECT_TRUE(aufraeumen->laeuft());
    EXPECT_TRUE(fs::exists(exe + ".alt"));
  }
  ASSERT_TRUE(warteAufEnde(*aufraeumen));
  EXPECT_EQ(standVon(ordner.pfad()), (test::Stand{{"kelvora-patcher", "neu"}}));
}

// Its owner's end stops the clean-up in a pause and does not wait out the
// remaining attempts; what was to be cleared stays for the next start.
TEST(HintergrundAufraeumen, ItsOwnerEndsItWithoutWaitingOutThePauses) {
  TempOrdner ordner;
  const std::string exe = (ordner / "kelvora-patcher").string();
  schreibeDatei(exe, "neu");
  schreibeDatei(exe + ".alt", "alt");
  test::FremdeSperre vorgaenger(ordner.pfad());
  const auto anfang = std::chrono::steady_clock::now();
  {
    Hintergrundaufraeumen aufraeumen(exe);
    usleep(100000);
    EXPECT_TRUE(aufraeumen.laeuft());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(10));
  EXPECT_TRUE(fs::exists(exe + ".alt"));
}

TEST(HintergrundAufraeumen, NothingStartsWithoutAPath) {
  Hintergrundaufraeumen aufraeumen("");
  EXPECT_FALSE(aufraeumen.laeuft());
}

// A copy of the built patcher with its previous version beside it.
struct PatcherKopie {
  PatcherKopie() {
    fs::copy_file(KELVORA_PATCHER_EXE, exe);
    schreibeDatei(exe + ".alt", "alt");
  }
  TempOrdner ordner;
  TempOrdner leer;
  std::string exe = (ordner / "kelvora-patcher").string();
};

TEST(HintergrundAufraeumen, TheProcessEndsWhileTheCleanUpStillWaits) {
  PatcherKopie k;
  test::FremdeSperre vorgaenger(k.ordner.pfad());
  const test::Lauf lauf =
      test::fuehreAus(k.exe, {"--konsole", "--pruefen", "--ordner", k.leer.pfad().string(), "--konfig",
                              (k.leer / "patcher.json").string()});
  // The run's whole output came through, and the clean-up that still waited
  // for the lock left no trace on the way out: no sanitizer report, nothing removed.
  EXPECT_EQ(lauf.code, 2);
  EXPECT_NE(lauf.aus.find("FEHLER: "), std::string::npos) << lauf.aus;
  EXPECT_EQ(lauf.fehler, "");
  EXPECT_TRUE(fs::exists(k.exe + ".alt"));
}

TEST(HintergrundAufraeumen, VersionProbeLeavesEverythingAndAnyOtherStartClears) {
  PatcherKopie k;
  const test::Lauf version = test::fuehreAus(k.exe, {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.fehler, "");
  EXPECT_TRUE(fs::exists(k.exe + ".alt"));

  EXPECT_TRUE(test::starteUndRaeumeAuf(k.exe));
  EXPECT_EQ(standVon(k.ordner.pfad()).size(), 1U);
}

// ---- the own executable's path ------------------------------------------------------

// Run in a copy of this test program (see below): replaces the copy's own file
// when asked to, then prints the path the program finds for itself.
TEST(ExePfad, WritesItsPath) {
  const char* auftrag = std::getenv("KELVORA_TEST_EXEPFAD");
  ASSERT_NE(auftrag, nullptr) << "runs only inside ExePfad.AfterTheFileWasReplaced";
  const fs::path selbst = fs::read_symlink("/proc/self/exe");
  if (std::string(auftrag) == "ersetzen") {
    schreibeDatei(selbst.parent_path() / "neu", "neue Version");
    fs::rename(selbst.parent_path() / "neu", selbst);
  }
  // Standard output carries the test runner's own lines; the answer goes beside the copy.
  schreibeDatei(selbst.parent_path() / "antwort", exePfad());
  _exit(0);
}

TEST(ExePfad, AfterTheFileWasReplaced) {
  const std::string selbst = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(exePfad(), fs::canonical(selbst).string());

  struct Fall {
    std::string name;
    std::string auftrag;
  };
  // A running program whose file was replaced, as after a self-update; and a
  // file that really carries the kernel's suffix in its name.
  const Fall faelle[] = {{"kopie", "ersetzen"}, {"kopie (deleted)", "ausgeben"}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner ordner;
    const fs::path kopie = ordner / f.name;
    fs::copy_file(selbst, kopie);
    ::setenv("KELVORA_TEST_EXEPFAD", f.auftrag.c_str(), 1);
    const test::Lauf lauf = test::fuehreAus(kopie.string(), {"--gtest_filter=ExePfad.WritesItsPath"});
    ::unsetenv("KELVORA_TEST_EXEPFAD");
    EXPECT_EQ(leseDatei(ordner / "antwort"), kopie.string()) << lauf.aus << lauf.fehler;
    if (f.auftrag == "ersetzen") {
      EXPECT_EQ(leseDatei(kopie), "neue Version");
    }
  }
}

}  // namespace
}  // namespace kelvora
