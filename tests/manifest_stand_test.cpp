// An older, still validly signed release is refused once a newer one was acted
// on for the same manifest address; the same or a newer one is taken.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "hilfe/ablage.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/laeufe/ablauf.hpp"

namespace kelvora::kern {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

class ManifestStandTest : public ::testing::Test {
 protected:
  ManifestStandTest() {
    fs::create_directory(tmp / "spiel");
    test::schreibeDatei(tmp / "spiel" / "ovgame.exe", "spiel");
    test::schreibeDatei(tmp / "spiel" / "ovhost.txt", "host alt");
    ablauf.Lader = test::laderMit(haupt, reserve);
    ablauf.Ordner = (tmp / "spiel").string();
    ablauf.ManifestURL = ablage.adresse("/r/manifest.json");
    ablauf.KonfigPfad = (tmp / "konfig" / "patcher.json").string();
  }

  // Publishes `host` as ovhost.txt in a release created at `created`.
  void veroeffentliche(const std::string& created, const std::string& host) {
    test::Freigabe f;
    f.release = "r-" + created.substr(0, 10);
    f.created = created;
    f.dateien = {{"ovhost.txt", host}};
    ablage.lege(test::veroeffentliche(f, haupt));
  }
  Status aktualisiere() {
    auto [bericht, fehler] = ablauf.Aktualisiere(Kontext::hintergrund());
    if (fehler) return fehler;
    return ok();
  }
  std::string host() const { return test::leseDatei(tmp / "spiel" / "ovhost.txt"); }

  test::TempOrdner tmp;
  test::Testschluessel haupt, reserve;
  test::Ablage ablage;
  Ablauf ablauf;
};

TEST_F(ManifestStandTest, OlderReleaseIsRefusedByCheckAndUpdate) {
  veroeffentliche("2026-12-10T10:00:00Z", "host T2");
  ASSERT_TRUE(aktualisiere());
  EXPECT_EQ(host(), "host T2");
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.url()), "2026-12-10T10:00:00Z");

  // The server hands back last month's release: validly signed, but older.
  veroeffentliche("2026-11-01T10:00:00+01:00", "host T1");
  const test::Stand ordnerVorher = test::standVon(tmp / "spiel");
  const test::Stand konfigVorher = test::standVon(tmp / "konfig");
  const std::string erwartet =
      "Das Manifest von " + ablauf.url() +
      " wurde am 2026-11-01T10:00:00+01:00 erstellt und ist älter als die schon angenommene "
      "Veröffentlichung vom 2026-12-10T10:00:00Z; eine ältere Veröffentlichung wird nicht wieder "
      "installiert. "
      "Es wurde nichts geändert";
  Resultat<Pruefung> p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), erwartet);
  Status s = aktualisiere();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), erwartet);
  EXPECT_EQ(test::standVon(tmp / "spiel"), ordnerVorher);
  EXPECT_EQ(test::standVon(tmp / "konfig"), konfigVorher);

  // The same moment written with another offset is the same release again.
  veroeffentliche("2026-12-10T11:00:00+01:00", "host T2");
  EXPECT_TRUE(ablauf.Pruefe(Kontext::hintergrund()));
  EXPECT_TRUE(aktualisiere());
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.url()), "2026-12-10T10:00:00Z");

  // Going back means re-signing the old files with a new time.
  veroeffentliche("2026-12-11T00:00:00Z", "host T1");
  ASSERT_TRUE(aktualisiere());
  EXPECT_EQ(host(), "host T1");
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.url()), "2026-12-11T00:00:00Z");
}

TEST_F(ManifestStandTest, OnlySuccessIsRemembered) {
  // A check alone remembers nothing.
  veroeffentliche("2026-12-10T10:00:00Z", "host T2");
  ASSERT_TRUE(ablauf.Pruefe(Kontext::hintergrund()));
  EXPECT_FALSE(fs::exists(tmp / "konfig"));

  // A failed update remembers nothing: the folder has no game program.
  fs::remove(tmp / "spiel" / "ovgame.exe");
  EXPECT_FALSE(aktualisiere());
  EXPECT_FALSE(fs::exists(tmp / "konfig"));
  test::schreibeDatei(tmp / "spiel" / "ovgame.exe", "spiel");

  // An update that finds everything current remembers the release it compared with.
  test::schreibeDatei(tmp / "spiel" / "ovhost.txt", "host T2");
  ASSERT_TRUE(aktualisiere());
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.url()), "2026-12-10T10:00:00Z");

  // Another address has a memory of its own.
  ablage.lege(
      test::veroeffentliche(
          test::Freigabe{.created = "2026-01-01T00:00:00Z", .dateien = {{"ovhost.txt", "host T2"}}}, haupt),
      "/anders/");
  ablauf.ManifestURL = ablage.adresse("/anders/manifest.json");
  EXPECT_TRUE(ablauf.Pruefe(Kontext::hintergrund()));
}

}  // namespace
}  // namespace kelvora::kern
