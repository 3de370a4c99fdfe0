// Runs killed with SIGKILL at every change they make, then repaired by the next
// clean-up: every file entirely old or entirely new, its pre-patcher state kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "hilfe/absturz.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/primitive.hpp"
#include "hilfe/zip_bau.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/spielordner/aufraeumen.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::kern {
namespace {

using test::Stand;

bool hatTemporaere(const Stand& s) {
  return std::ranges::any_of(s, [](const auto& e) { return e.first.starts_with(".kelvora-"); });
}

// Which rows of the repair table a folder left by a crash needs.
std::set<std::string> reparaturFaelle(const Stand& s) {
  std::set<std::string> faelle;
  for (auto n : ErlaubteDateien) {
    std::string name(n);
    bool alt = s.contains(name + ".kelvora-alt");
    bool ziel = s.contains(name);
    bool bak = s.contains(name + ".vor-kelvora.bak");
    bool aufgezeichnet = bak || s.contains(name + ".vor-kelvora.fehlte");
    if (alt && !ziel) faelle.insert("alt ohne Datei");
    if (alt && ziel && aufgezeichnet) faelle.insert("alt, Datei, Sicherung");
    if (alt && ziel && !aufgezeichnet) faelle.insert("alt, Datei, keine Sicherung");
    if (!alt && !ziel && bak) faelle.insert("Backup ohne Datei");
  }
  for (const auto& [name, inhalt] : s) {
    for (std::string_view p : {".kelvora-neu-", ".kelvora-download-", ".kelvora-schreibtest-"}) {
      if (name.starts_with(p)) faelle.insert("temporär");
    }
  }
  return faelle;
}

TEST(Absturz, AnUpdateKilledAtAnyChangeIsRepairedToOldOrNewPerFile) {
  test::PrimitivWache wache;
  std::set<std::string> gesehen;
  for (int schritt = 1;; ++schritt) {
    SCOPED_TRACE("killed before change " + std::to_string(schritt));
    test::TempOrdner ordner;
    test::TempOrdner ablage;
    test::Mischordner misch(ordner.pfad());
    const std::string o = ordner.pfad().string();
    Manifest m;
    std::vector<test::ZipTeil> teile;
    for (const auto& [name, inhalt] : misch.neu) {
      Sha256 h;
      h.fuettere(inhalt);
      m.Files.push_back({name, h.hex(), static_cast<std::int64_t>(inhalt.size())});
      teile.push_back({name, inhalt});
    }
    const std::string zip = (ablage / "release.zip").string();
    test::baueZip(zip, teile);

    bool getoetet = test::toeteVorAenderung(schritt, [&] {
      auto g = EntpackeGeprueft(zip, m, o);
      if (!g) _exit(3);
      auto e = Installieren(o, misch.status(), *g);
      g->Entferne();
      if (!e) _exit(4);
    });

    Stand vorReparatur = test::standVon(ordner.pfad());
    auto faelle = reparaturFaelle(vorReparatur);
    gesehen.insert(faelle.begin(), faelle.end());
    ASSERT_TRUE(aufraeumen(o).has_value());
    Stand s = test::standVon(ordner.pfad());
    for (auto n : ErlaubteDateien) {
      SCOPED_TRACE(n);
      EXPECT_THAT(test::erlaubteLagen(misch, std::string(n)),
                  ::testing::Contains(test::lageVon(s, std::string(n))));
    }
    EXPECT_FALSE(hatTemporaere(s));
    EXPECT_EQ(s.at("ovgame.exe"), "Spiel");
    if (!getoetet) {
      for (const auto& [name, inhalt] : misch.neu) EXPECT_EQ(s.at(name), inhalt);
      break;
    }
  }
  EXPECT_EQ(gesehen, (std::set<std::string>{"alt ohne Datei", "alt, Datei, Sicherung", "Backup ohne Datei",
                                            "temporär"}));
}

// A clean-up that is itself killed is finished by the next one.
TEST(Absturz, ARepairKilledAtAnyChangeIsFinishedByTheNextOne) {
  test::PrimitivWache wache;
  const Stand vorher = {
      {"ovlex_us.txt.kelvora-alt", "lex voriges Release"},  // alt without the file
      {"ovlex_us.txt.vor-kelvora.bak", "lex Original"},
      {"ovrun_us.txt.kelvora-alt", "run voriges Release"},  // alt, file, marker
      {"ovrun_us.txt", "run neu"},
      {"ovrun_us.txt.vor-kelvora.fehlte", ""},
      {"ovhost.txt.kelvora-alt", "host Original"},  // alt, file, no record
      {"ovhost.txt", "host neu"},
      {"ovstr_us.txt.vor-kelvora.bak", "str Original"},  // backup without the file
      {".kelvora-neu-ovhost.txt-12", "halb"},
      {".kelvora-download-34", "zip"},
      {".kelvora-schreibtest-56", ""},
  };
  const Stand repariert = {
      {"ovlex_us.txt", "lex voriges Release"},
      {"ovlex_us.txt.vor-kelvora.bak", "lex Original"},
      {"ovrun_us.txt", "run neu"},
      {"ovrun_us.txt.vor-kelvora.fehlte", ""},
      {"ovhost.txt", "host neu"},
      {"ovhost.txt.vor-kelvora.bak", "host Original"},
      {"ovstr_us.txt.vor-kelvora.bak", "str Original"},
  };
  EXPECT_EQ(reparaturFaelle(vorher).size(), 5u) << "every row of the repair table";
  for (int schritt = 1;; ++schritt) {
    SCOPED_TRACE("killed before change " + std::to_string(schritt));
    test::TempOrdner ordner;
    for (const auto& [name, inhalt] : vorher) test::schreibeDatei(ordner / name, inhalt);
    const std::string o = ordner.pfad().string();
    bool getoetet = test::toeteVorAenderung(schritt, [&] {
      if (!aufraeumen(o)) _exit(3);
    });
    ASSERT_TRUE(aufraeumen(o).has_value());
    EXPECT_EQ(test::standVon(ordner.pfad()), repariert);
    if (!getoetet) break;
  }
}

// Installing into the mixed folder takes this many changes.
constexpr int installationsSchritte = 8;

// A run whose change number `scheitert` fails rolls back; that rollback is
// killed at every change it makes. The next clean-up leaves every file
// entirely old or entirely new with its pre-patcher state kept, and a rollback
// that finished leaves the folder exactly as it was.
TEST(Absturz, ARollbackKilledAtAnyChangeIsRepairedToOldOrNewPerFile) {
  test::PrimitivWache wache;
  int getoetetGesamt = 0;
  for (int scheitert = 1; scheitert <= installationsSchritte; ++scheitert) {
    for (int schritt = scheitert + 1;; ++schritt) {
      SCOPED_TRACE(format("change %d fails, killed before change %d", scheitert, schritt));
      test::TempOrdner ordner;
      test::Mischordner misch(ordner.pfad());
      const std::string o = ordner.pfad().string();
      Gestaged g = misch.stage();
      const bool getoetet = test::toeteVorAenderung(schritt, scheitert, [&] {
        if (Installieren(o, misch.status(), g)) _exit(3);  // the failure must not go unnoticed
      });
      ASSERT_TRUE(aufraeumen(o).has_value());
      Stand s = test::standVon(ordner.pfad());
      EXPECT_FALSE(hatTemporaere(s));
      if (!getoetet) {
        EXPECT_EQ(s, misch.vorher);
        break;
      }
      ++getoetetGesamt;
      for (auto n : ErlaubteDateien) {
        SCOPED_TRACE(n);
        EXPECT_THAT(test::erlaubteLagen(misch, std::string(n)),
                    ::testing::Contains(test::lageVon(s, std::string(n))));
      }
    }
  }
  EXPECT_GT(getoetetGesamt, installationsSchritte) << "the rollbacks were never killed";
}

// An undo killed at any change it makes is finished by the next undo: the
// folder is as it was before the patcher, and nothing of the patcher is left.
TEST(Absturz, AnUndoKilledAtAnyChangeIsFinishedByTheNextOne) {
  test::PrimitivWache wache;
  for (int schritt = 1;; ++schritt) {
    SCOPED_TRACE("killed before change " + std::to_string(schritt));
    test::TempOrdner ordner;
    test::Mischordner misch(ordner.pfad());
    const std::string o = ordner.pfad().string();
    Gestaged g = misch.stage();
    ASSERT_TRUE(Installieren(o, misch.status(), g).has_value());
    Stand vorDemPatcher = {{"ovgame.exe", "Spiel"}};
    vorDemPatcher.insert(misch.original.begin(), misch.original.end());

    const bool getoetet = test::toeteVorAenderung(schritt, [&] {
      if (Rueckgaengig(o).Fehler) _exit(3);
    });
    auto [ergebnis, f] = Rueckgaengig(o);
    EXPECT_FALSE(f) << f.text();
    EXPECT_EQ(test::standVon(ordner.pfad()), vorDemPatcher);
    if (!getoetet) break;
  }
}

}  // namespace
}  // namespace kelvora::kern
