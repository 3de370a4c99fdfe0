// An older, still validly signed release is refused once a newer one was acted
// on for the same manifest address; the same or a newer one is taken.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "hilfe/ablage.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/laufbeginn.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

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
    ablauf.Uhr = [] { return *liesRfc3339("2026-12-10T12:00:00.75Z"); };
  }

  // Publishes `host` as ovhost.txt in a release created at `created`.
  void veroeffentliche(const std::string& created, const std::string& host) {
    ablage.lege(test::veroeffentliche(freigabe(created, host), haupt));
  }
  static test::Freigabe freigabe(const std::string& created, const std::string& host) {
    test::Freigabe f;
    f.release = "r-" + created.substr(0, 10);
    f.created = created;
    f.dateien = {{"ovhost.txt", host}};
    return f;
  }
  // The refusal of a release created at `created` after one remembered at `gemerkt`.
  std::string aelterFehler(const std::string& created, const std::string& gemerkt) const {
    return "Das Manifest von " + ablauf.ManifestURL + " wurde am " + created +
           " erstellt und ist älter als die schon angenommene Veröffentlichung vom " + gemerkt +
           "; eine ältere Veröffentlichung wird nicht wieder installiert. Es wurde nichts geändert";
  }
  std::string gemerkt() const { return LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.ManifestURL); }
  Status aktualisiere() {
    auto [bericht, fehler] = test::aktualisiere(ablauf, Kontext::hintergrund());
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
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.ManifestURL), "2026-12-10T10:00:00Z");

  // The server hands back last month's release: validly signed, but older.
  veroeffentliche("2026-11-01T10:00:00+01:00", "host T1");
  const test::Stand ordnerVorher = test::standVon(tmp / "spiel");
  const test::Stand konfigVorher = test::standVon(tmp / "konfig");
  const std::string erwartet =
      "Das Manifest von " + ablauf.ManifestURL +
      " wurde am 2026-11-01T10:00:00+01:00 erstellt und ist älter als die schon angenommene "
      "Veröffentlichung vom 2026-12-10T10:00:00Z; eine ältere Veröffentlichung wird nicht wieder "
      "installiert. "
      "Es wurde nichts geändert";
  Resultat<Pruefung> p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), erwartet);
  Status s = aktualisiere();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), erwartet);
  EXPECT_EQ(test::standVon(tmp / "spiel"), ordnerVorher);
  EXPECT_EQ(test::standVon(tmp / "konfig"), konfigVorher);

  // The same moment written with another offset is the same release again.
  veroeffentliche("2026-12-10T11:00:00+01:00", "host T2");
  EXPECT_TRUE(test::beginne(ablauf).Pruefe(Kontext::hintergrund()));
  EXPECT_TRUE(aktualisiere());
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.ManifestURL), "2026-12-10T10:00:00Z");

  // Going back means re-signing the old files with a new time.
  veroeffentliche("2026-12-11T00:00:00Z", "host T1");
  ASSERT_TRUE(aktualisiere());
  EXPECT_EQ(host(), "host T1");
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.ManifestURL), "2026-12-11T00:00:00Z");
}

TEST_F(ManifestStandTest, OnlySuccessIsRemembered) {
  // A check alone remembers nothing.
  veroeffentliche("2026-12-10T10:00:00Z", "host T2");
  ASSERT_TRUE(test::beginne(ablauf).Pruefe(Kontext::hintergrund()));
  EXPECT_FALSE(fs::exists(tmp / "konfig"));

  // A failed update remembers nothing: the folder has no game program.
  fs::remove(tmp / "spiel" / "ovgame.exe");
  EXPECT_FALSE(aktualisiere());
  EXPECT_FALSE(fs::exists(tmp / "konfig"));
  test::schreibeDatei(tmp / "spiel" / "ovgame.exe", "spiel");

  // An update that finds everything current remembers the release it compared with.
  test::schreibeDatei(tmp / "spiel" / "ovhost.txt", "host T2");
  ASSERT_TRUE(aktualisiere());
  EXPECT_EQ(LadeKonfig(ablauf.KonfigPfad)->StandVon(ablauf.ManifestURL), "2026-12-10T10:00:00Z");

  // Another address has a memory of its own.
  ablage.lege(
      test::veroeffentliche(
          test::Freigabe{.created = "2026-01-01T00:00:00Z", .dateien = {{"ovhost.txt", "host T2"}}}, haupt),
      "/anders/");
  ablauf.ManifestURL = ablage.adresse("/anders/manifest.json");
  EXPECT_TRUE(test::beginne(ablauf).Pruefe(Kontext::hintergrund()));
}

// A manifest dated more than a day ahead of the local clock is refused, by
// check and update alike, and nothing of it is remembered: neither its time
// nor, when the reserve key signed it, a block of the main key. Up to a day
// ahead it is acted on and remembered as it stands.
TEST_F(ManifestStandTest, ReleaseDatedMoreThanADayAheadIsRefused) {
  struct Fall {
    std::string created;
    bool reserve;
    bool angenommen;
  } const faelle[] = {
      {"2099-01-01T00:00:00Z", false, false},
      {"9999-12-31T23:59:59.999999999-23:59", false, false},
      {"2026-12-11T12:00:01+00:00", false, false},
      {"2026-12-11T12:00:00.5Z", true, false},
      // The local clock is 2026-12-10T12:00:00.75Z, taken to the second: a day ahead passes.
      {"2026-12-11T12:00:00Z", false, true},
      {"2026-12-11T13:59:00+02:00", true, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.created);
    fs::remove_all(tmp / "konfig");
    test::schreibeDatei(tmp / "spiel" / "ovhost.txt", "host alt");
    ablage.lege(test::veroeffentliche(freigabe(f.created, "host " + f.created), f.reserve ? reserve : haupt));
    if (f.angenommen) {
      ASSERT_TRUE(aktualisiere());
      EXPECT_EQ(host(), "host " + f.created);
      EXPECT_EQ(gemerkt(), f.created);
      EXPECT_TRUE(test::beginne(ablauf).Pruefe(Kontext::hintergrund()));
      continue;
    }
    const std::string fehler = "Das Manifest von " + ablauf.ManifestURL + " ist auf " + f.created +
                               " datiert, mehr als einen Tag nach der Uhrzeit dieses Computers "
                               "(2026-12-10T12:00:00Z); eine so weit vorausdatierte Veröffentlichung wird "
                               "nicht angenommen. Bitte Datum und Uhrzeit dieses Computers prüfen. Es wurde "
                               "nichts geändert";
    const Resultat<Pruefung> p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().text(), fehler);
    const Status a = aktualisiere();
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().text(), fehler);
    EXPECT_EQ(host(), "host alt");
    EXPECT_FALSE(fs::exists(tmp / "konfig")) << "something of the refused manifest was remembered";
  }
}

// Should the clock go back while a run works, what is remembered still lies at
// most a day ahead of the clock at the end of the run.
TEST_F(ManifestStandTest, RememberedTimeStaysWithinADayOfTheClockAtTheEnd) {
  int aufrufe = 0;
  ablauf.Uhr = [&aufrufe] {
    return *liesRfc3339(aufrufe++ == 0 ? "2026-12-10T12:00:00Z" : "2026-12-10T10:00:00Z");
  };
  veroeffentliche("2026-12-11T11:00:00Z", "host bald");
  ASSERT_TRUE(aktualisiere());
  EXPECT_EQ(host(), "host bald");
  EXPECT_EQ(gemerkt(), "2026-12-11T10:00:00Z");
}

// The first release signed with the reserve key blocks the main key and
// forgets the times it vouched for, even one that lies far ahead, and one an
// older patcher remembered without naming its key; from then on the memory
// guards the reserve key's releases.
TEST_F(ManifestStandTest, ReserveKeyRescueForgetsTheBlockedKeysTimes) {
  for (const std::string& vonSchluessel : {haupt.id(), std::string()}) {
    SCOPED_TRACE(vonSchluessel.empty() ? "time without a key" : "time of the main key");
    fs::remove_all(tmp / "konfig");
    Konfig vorher;  // as a stolen main key left it, through a patcher that remembered any time
    vorher.Ordner = "/spiel";
    vorher.MerkeStand(ablauf.ManifestURL, "2099-01-01T00:00:00Z", vonSchluessel);
    ASSERT_TRUE(vorher.Speichere(ablauf.KonfigPfad));

    veroeffentliche("2026-12-10T10:00:00Z", "host haupt");
    const Status abgelehnt = aktualisiere();
    ASSERT_FALSE(abgelehnt);
    EXPECT_EQ(abgelehnt.error().text(), aelterFehler("2026-12-10T10:00:00Z", "2099-01-01T00:00:00Z"));

    ablage.lege(test::veroeffentliche(freigabe("2026-12-10T11:00:00Z", "host rettung"), reserve));
    ASSERT_TRUE(aktualisiere());
    EXPECT_EQ(host(), "host rettung");
    const Konfig danach = *LadeKonfig(ablauf.KonfigPfad);
    EXPECT_EQ(danach.GesperrteHaupt, std::vector<std::string>{haupt.id()});
    EXPECT_EQ(
        danach.ManifestStaende,
        (std::map<std::string, ManifestStand>{{ablauf.ManifestURL, {"2026-12-10T11:00:00Z", reserve.id()}}}));
    EXPECT_EQ(danach.Ordner, "/spiel");

    // An older release signed with the reserve key is refused like any other.
    ablage.lege(test::veroeffentliche(freigabe("2026-12-01T00:00:00Z", "host alt"), reserve));
    const Status alt = aktualisiere();
    ASSERT_FALSE(alt);
    EXPECT_EQ(alt.error().text(), aelterFehler("2026-12-01T00:00:00Z", "2026-12-10T11:00:00Z"));
    EXPECT_EQ(host(), "host rettung");
  }
}

// A manifest this patcher is too old for is checked all the same: an older
// one does not come through as the offer of a newer patcher, neither in a
// check nor in a self-update.
TEST_F(ManifestStandTest, ManifestDemandingANewerPatcherIsCheckedToo) {
  veroeffentliche("2026-12-10T10:00:00Z", "host T2");
  ASSERT_TRUE(aktualisiere());

  const auto zuAlt = [&](const std::string& created) {
    test::Freigabe f = freigabe(created, "host T1");
    f.minPatcher = "99999.0.0";
    f.patcher = PatcherDatei{"99999.0.0", PatcherName("99999.0.0"), std::string(64, 'c'), 100};
    ablage.lege(test::veroeffentliche(f, haupt));
  };
  zuAlt("2026-11-01T10:00:00Z");
  const std::string erwartet = aelterFehler("2026-11-01T10:00:00Z", "2026-12-10T10:00:00Z");
  Resultat<Pruefung> p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), erwartet);
  EXPECT_FALSE(PatcherAngebot(p.error()));
  const SelbstUpdate su{(tmp / "kelvora-patcher").string(), {}, {}};
  Resultat<PatcherBericht> selbst = test::aktualisierePatcher(ablauf, Kontext::hintergrund(), su);
  ASSERT_FALSE(selbst);
  EXPECT_EQ(selbst.error().text(), erwartet);

  // A newer one is refused for the patcher's age and offers the way out.
  zuAlt("2026-12-11T10:00:00Z");
  p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_TRUE(ist(p.error(), ErrPatcherZuAlt)) << p.error().text();
  EXPECT_TRUE(PatcherAngebot(p.error()));
}

}  // namespace
}  // namespace kelvora::kern
