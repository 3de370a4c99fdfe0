// The check run against a real HTTPS server: folder and settings first, the
// one reload after a signature failure, the main-key block after a
// reserve-key manifest, the notes and the JSON form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "hilfe/ablage.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/laufbeginn.hpp"
#include "hilfe/primitive.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora::kern {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Each test gets a fresh temp folder whose game folder holds only ovgame.exe, a two-file release
// published under the main key, and a loader built with the main and reserve keys; fremd is not
// given to the loader.
class PruefeTest : public ::testing::Test {
 protected:
  PruefeTest() {
    // Without ovgame.exe the folder is not taken for a client folder; StarteSpiel below refuses
    // such a folder with ErrKeinSpielordner.
    fs::create_directory(tmp / "spiel");
    test::schreibeDatei(tmp / "spiel" / "ovgame.exe", "spiel");
    freigabe.dateien = {{"ovlex_us.txt", "lex neu"}, {"ovhost.txt", "host neu"}};
    veroeffentliche(freigabe);
    ablauf.Lader = test::laderMit(haupt, reserve);
    ablauf.Ordner = (tmp / "spiel").string();
    ablauf.ManifestURL = ablage.adresse("/r/manifest.json");
    // The konfig folder does not exist yet, so its absence after a run shows that nothing was
    // written.
    ablauf.KonfigPfad = (tmp / "konfig" / "patcher.json").string();
    // Messages are collected for counting; tests that need none clear them or null Meldung on a
    // copy of ablauf.
    ablauf.Meldung = [this](const std::string& m) { meldungen.push_back(m); };
  }

  // Signs with the main key unless another key is given; publishing again replaces what the server
  // hands out, as the reserve-key test relies on.
  void veroeffentliche(const test::Freigabe& f, const test::Testschluessel* mit = nullptr) {
    ablage.lege(test::veroeffentliche(f, mit ? *mit : haupt));
  }
  void legeClient(const std::string& name, const std::string& inhalt) {
    test::schreibeDatei(tmp / "spiel" / name, inhalt);
  }

  test::TempOrdner tmp;
  test::Testschluessel haupt, reserve, fremd;
  test::Ablage ablage;
  test::Freigabe freigabe;
  Ablauf ablauf;
  std::vector<std::string> meldungen;
};

TEST_F(PruefeTest, CurrentAndOutdatedFolders) {
  legeClient("ovlex_us.txt", "lex neu");
  legeClient("ovhost.txt", "host neu");
  auto p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_FALSE(p->UpdateNoetig);
  EXPECT_EQ(p->Signatur, kern::Rolle::Haupt);
  EXPECT_EQ(p->Manifest.Release, "2026.12-test");
  ASSERT_EQ(p->Dateien.size(), 2u);
  EXPECT_EQ(p->Dateien[0].Name, "ovlex_us.txt");
  json::Schreiber s;
  schreibeJson(s, *p);
  // In the check's JSON the update flag and the signing key's role are the last two members.
  EXPECT_THAT(s.ergebnis(), HasSubstr(R"("update_noetig":false,"signatur":"Hauptschlüssel"})"));

  // Removing one file makes the same check require an update and report that file, second in
  // release order, as missing.
  std::filesystem::remove(tmp / "spiel" / "ovhost.txt");
  p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_TRUE(p->UpdateNoetig);
  EXPECT_EQ(p->Dateien[1].Zustand, Zustand::Fehlt);
  // A successful check under the main key sends no messages either.
  EXPECT_TRUE(meldungen.empty());
  EXPECT_FALSE(fs::exists(tmp / "konfig")) << "a check writes no settings without a reserve key";
}

// Only a strictly newer version is offered: a higher one is, while the running version and a lower
// one are not. The JSON has patcher_update exactly when an offer is made, and no hinweise key
// without notes.
TEST_F(PruefeTest, PatcherOfferOnlyWhenNewer) {
  struct Fall {
    std::string version;
    bool angeboten;
  };
  for (const Fall& f :
       {Fall{"1.0.1", true}, Fall{std::string(PatcherVersion), false}, Fall{"0.9.0", false}}) {
    SCOPED_TRACE(f.version);
    freigabe.patcher = PatcherDatei{f.version, PatcherName(f.version), std::string(64, 'c'), 100};
    // Republished for every case, so each check sees only that case's patcher entry.
    veroeffentliche(freigabe);
    auto p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(p->PatcherUpdate.has_value(), f.angeboten);
    json::Schreiber s;
    schreibeJson(s, *p);
    EXPECT_EQ(s.ergebnis().find("\"patcher_update\"") != std::string::npos, f.angeboten);
    EXPECT_EQ(s.ergebnis().find("\"hinweise\""), std::string::npos);
  }
}

// Setup errors end the check before the network is used, checked first with a valid folder and no
// settings path.
TEST_F(PruefeTest, FolderAndSettingsPathComeFirst) {
  ablauf.KonfigPfad.clear();
  auto p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), "interner Fehler: keine Einstellungsdatei für die Schlüsselsperre angegeben");

  // KonfigPfad is still empty, yet the missing folder is what gets reported, so the folder is
  // checked before the settings path.
  ablauf.Ordner = (tmp / "leer").string();
  p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_TRUE(ist(p.error(), ErrKeinSpielordner)) << p.error().text();
  // Neither failure requested the manifest.
  EXPECT_EQ(ablage.anzahl("/r/manifest.json"), 0);
}

TEST_F(PruefeTest, SignatureFailureIsReloadedExactlyOnce) {
  const test::Veroeffentlichung gut = test::veroeffentliche(freigabe, haupt);
  // A signature file made with fremd that names the main key's id, so it names a key the loader
  // knows but does not verify against it.
  const std::string falsch = fremd.signaturdatei(gut.manifest, haupt.id());
  struct Fall {
    std::string name;
    std::vector<std::string> signaturen;
    bool mitMeldung;
    bool gelingt;
  };
  const Fall faelle[] = {
      {"bad then good", {falsch, gut.signatur}, true, true},
      {"bad then good, no Meldung", {falsch, gut.signatur}, false, true},
      {"bad twice", {falsch, falsch, gut.signatur}, true, false},
  };
  int vorher = 0;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    meldungen.clear();
    // The server hands these out one per request, in order; the third, good signature in the last
    // case is never reached.
    ablage.lege("/r/manifest.json.sig", f.signaturen);
    Ablauf a = ablauf;
    if (!f.mitMeldung) a.Meldung = nullptr;
    auto p = test::beginne(a).Pruefe(Kontext::hintergrund());
    // Request counts add up over the fixture's server, so each case subtracts the loads of earlier
    // cases.
    const int laeufe = ablage.anzahl("/r/manifest.json.sig") - vorher;
    vorher += laeufe;
    EXPECT_EQ(laeufe, 2) << "exactly one reload, never a third load";
    // The reload is announced by one message only when a Meldung callback is set; without one the
    // reload still happens.
    EXPECT_EQ(meldungen.size(), f.mitMeldung ? 1u : 0u);
    if (f.mitMeldung) {
      EXPECT_THAT(meldungen[0], ::testing::StartsWith("Das Manifest ist nicht gültig signiert"));
      EXPECT_THAT(meldungen[0], ::testing::EndsWith("; Manifest und Signatur werden neu geladen."));
    }
    EXPECT_EQ(p.has_value(), f.gelingt);
    if (!f.gelingt) {
      EXPECT_TRUE(ist(p.error(), ErrSignatur));
      // A final signature failure says nothing was changed and asks the user to try again later.
      EXPECT_THAT(p.error().text(),
                  ::testing::EndsWith(". Aus Sicherheitsgründen wurde nichts geändert. Bitte später erneut "
                                      "versuchen; bleibt der Fehler, im Discord melden"));
    }
  }
}

TEST_F(PruefeTest, NetworkFailureIsNotRetriedAndCancelSaysAbgebrochen) {
  ablauf.ManifestURL = ablage.adresse("/fehlt/manifest.json");
  // A missing manifest is a network error, not a signature error, so it is requested once and not
  // reloaded.
  auto p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_FALSE(ist(p.error(), ErrSignatur));
  EXPECT_EQ(ablage.anzahl("/fehlt/manifest.json"), 1);

  ablauf.ManifestURL = ablage.adresse("/r/manifest.json");
  // A context cancelled before the run starts fails with ErrAbgebrochen and the fixed
  // nothing-changed text.
  const Kontext ctx = Kontext::hintergrund().mitAbbruch();
  ctx.abbrechen();
  p = test::beginne(ablauf).Pruefe(ctx);
  ASSERT_FALSE(p);
  EXPECT_TRUE(ist(p.error(), ErrAbgebrochen));
  EXPECT_EQ(p.error().text(), "abgebrochen. Es wurde nichts geändert");
}

TEST_F(PruefeTest, ReserveKeyBlocksTheMainKeySilently) {
  veroeffentliche(freigabe, &reserve);
  auto p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->Signatur, kern::Rolle::Reserve);
  EXPECT_TRUE(p->Hinweise.empty());
  // Accepting a reserve-signed manifest records the main key's block in the settings, with no note
  // when that works.
  EXPECT_TRUE(LadeKonfig(ablauf.KonfigPfad)->HauptGesperrt(haupt.id()));
  const std::string nachher = test::leseDatei(ablauf.KonfigPfad);

  // Already recorded: the settings file is not written again.
  fs::last_write_time(ablauf.KonfigPfad, fs::file_time_type{});
  p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(fs::last_write_time(ablauf.KonfigPfad), fs::file_time_type{});

  // From now on a manifest signed with the main key is refused.
  veroeffentliche(freigabe, &haupt);
  p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_TRUE(ist(p.error(), ErrSignatur));
  // The refusal leaves the settings byte for byte as they were.
  EXPECT_EQ(test::leseDatei(ablauf.KonfigPfad), nachher);
}

TEST_F(PruefeTest, ReserveBlockThatCannotBeSavedBecomesANote) {
  // The settings file cannot be replaced, but its marker can be made; or the
  // settings folder is a file, so neither can be made.
  const std::string konfig = ablauf.KonfigPfad;
  const std::string blockiert = (tmp / "blockiert" / "patcher.json").string();
  test::schreibeDatei(tmp / "blockiert", "keine Ordner");
  // Both notes begin with this sentence; each case adds its own continuation, followed by the
  // underlying error.
  const std::string vorn = "Hinweis: Das Manifest ist mit dem Reserveschlüssel signiert. ";
  struct Fall {
    std::string name;
    std::string konfigPfad;
    std::string hinweis;
  };
  const Fall faelle[] = {
      {"marker saved, file not", konfig,
       vorn + "Die Sperre des Hauptschlüssels gilt über die Markierung " +
           SperrMarkierung(konfig, haupt.id()) + "; Einstellungsdatei nicht aktualisiert: "},
      {"neither saved", blockiert,
       vorn + "Dass der Hauptschlüssel ab jetzt abgelehnt wird, konnte nicht gespeichert werden: "},
  };
  test::PrimitivWache wache;
  // Creating any path containing .patcher- fails with EIO; in the first case this keeps the
  // settings file from being replaced while the marker is still made.
  test::greifeEin([](int, std::string_view art, const std::string& pfad) {
    return art == "anlegen" && pfad.find(".patcher-") != std::string::npos ? EIO : 0;
  });
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    ablauf.KonfigPfad = f.konfigPfad;
    // Each case runs once with a manifest this patcher accepts and once with a minimum version of
    // 99.0.0, which it is too old for.
    for (const std::string minPatcher : {"1.0.0", "99.0.0"}) {
      SCOPED_TRACE(minPatcher);
      // Removing the settings folder makes every round start with no block recorded.
      fs::remove_all(tmp / "konfig");
      freigabe.minPatcher = minPatcher;
      veroeffentliche(freigabe, &reserve);
      // The block is attempted in both rounds, since the note appears even when the manifest is
      // refused.
      auto p = test::beginne(ablauf).Pruefe(Kontext::hintergrund());
      if (minPatcher == "1.0.0") {
        ASSERT_TRUE(p) << p.error().text();
        ASSERT_EQ(p->Hinweise.size(), 1u);
        EXPECT_THAT(p->Hinweise[0], ::testing::StartsWith(f.hinweis));
      } else {
        // With a refused manifest the note follows the error after a line break.
        ASSERT_FALSE(p);
        EXPECT_TRUE(ist(p.error(), ErrPatcherZuAlt));
        EXPECT_THAT(p.error().text(), HasSubstr("\n" + f.hinweis));
      }
    }
  }
}

// Only an ovhost.txt that is about to be replaced gets a note, and only when it differs from its
// backup or has no backup but a marker saying it was missing before the patcher.
TEST(HinweiseVorDemErsetzen, OnlyAnEditedLoginListGivesANote) {
  const test::TempOrdner tmp;
  const std::string ordner = tmp.pfad().string();
  const std::string aktuell = "mein server";
  const std::string abweichend =
      "Hinweis: Die vorhandene ovhost.txt weicht vom Paket und von der Sicherung ovhost.txt.vor-kelvora.bak "
      "ab "
      "(z. B. ein eigener Server eingetragen). Beim Aktualisieren wird sie ohne weitere Sicherung "
      "überschrieben; "
      "die Sicherung behält den Stand vor der ersten Installation.";
  const std::string fehlte =
      "Hinweis: Die vorhandene ovhost.txt weicht vom Paket ab und stammt nicht vom Stand vor dem Patcher "
      "(damals "
      "gab es keine). Beim Aktualisieren wird sie ohne Sicherung überschrieben.";
  struct Fall {
    std::string name;
    std::string datei;
    Zustand zustand;
    std::optional<std::string> backup;
    bool marker;
    std::vector<std::string> erwartet;
  };
  const Fall faelle[] = {
      {"backup equals the file", "ovhost.txt", Zustand::UpdateVerfuegbar, aktuell, false, {}},
      {"backup differs", "ovhost.txt", Zustand::UpdateVerfuegbar, "original", false, {abweichend}},
      {"no backup, marker", "ovhost.txt", Zustand::UpdateVerfuegbar, std::nullopt, true, {fehlte}},
      {"neither", "ovhost.txt", Zustand::UpdateVerfuegbar, std::nullopt, false, {}},
      {"current file", "ovhost.txt", Zustand::Aktuell, "original", false, {}},
      {"other file", "ovlex_us.txt", Zustand::UpdateVerfuegbar, "original", false, {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // The folder is emptied so that no backup or marker from an earlier case is left over.
    for (const auto& e : fs::directory_iterator(tmp.pfad())) fs::remove(e.path());
    test::schreibeDatei(tmp / f.datei, aktuell);
    if (f.backup) test::schreibeDatei(tmp / (f.datei + ".vor-kelvora.bak"), *f.backup);
    if (f.marker) test::schreibeDatei(tmp / (f.datei + ".vor-kelvora.fehlte"), "");
    DateiStatus d;
    d.Name = f.datei;
    d.Zustand = f.zustand;
    // The local hash always matches what was just written, so only state, backup and marker decide
    // the outcome.
    d.LokalSHA256 = test::sha256Hex(aktuell);
    // An equal backup, and a file with neither backup nor marker, give no note at all.
    EXPECT_EQ(hinweiseVorDemErsetzen(ordner, {d}), f.erwartet);
  }
}

// ---- Update run -------------------------------------------------------------

class AktualisiereTest : public PruefeTest {
 protected:
  // The update fixture starts from an outdated ovlex_us.txt and no ovhost.txt, and snapshots the
  // folder so tests can show later that failures leave it untouched.
  AktualisiereTest() {
    legeClient("ovlex_us.txt", "lex alt");
    vorher = test::standVon(tmp / "spiel");
  }
  std::string zipPfad() const { return "/r/kelvora-2026.12-test.zip"; }
  // Names in the client folder that a run must not leave behind.
  std::vector<std::string> reste() const {
    std::vector<std::string> r;
    for (const auto& [name, inhalt] : test::standVon(tmp / "spiel")) {
      // The run's lock, staged files and download all start with .kelvora-.
      if (name.starts_with(".kelvora-")) r.push_back(name);
    }
    return r;
  }
  test::Stand vorher;
};

TEST_F(AktualisiereTest, InstallsAndReportsTheCheckAfterwards) {
  auto [bericht, err] = test::aktualisiere(ablauf, Kontext::hintergrund());
  ASSERT_FALSE(err) << err.text();
  // A successful update carries the check made after installing, in which every file is current.
  ASSERT_TRUE(bericht && bericht->Pruefung);
  EXPECT_TRUE(bericht->Geaendert);
  EXPECT_FALSE(bericht->NeuGeladen);
  EXPECT_FALSE(bericht->Pruefung->UpdateNoetig);
  for (const DateiStatus& d : bericht->Pruefung->Dateien) EXPECT_EQ(d.Zustand, Zustand::Aktuell) << d.Name;
  // ovlex_us.txt existed and is replaced; ovhost.txt did not and is newly created.
  EXPECT_EQ(bericht->Ergebnis.Ersetzt, (std::vector<std::string>{"ovlex_us.txt"}));
  EXPECT_EQ(bericht->Ergebnis.NeuAngelegt, (std::vector<std::string>{"ovhost.txt"}));
  EXPECT_EQ(test::leseDatei(tmp / "spiel" / "ovhost.txt"), "host neu");
  EXPECT_THAT(reste(), ::testing::IsEmpty());
  // An update sends exactly two messages: the download with the ZIP's byte size, then the
  // extraction.
  EXPECT_THAT(meldungen,
              ElementsAre("Lade kelvora-2026.12-test.zip (" +
                              std::to_string(test::veroeffentliche(freigabe, haupt).zip.size()) + " Bytes).",
                          "ZIP geprüft, Dateien werden entpackt und geprüft."));
  json::Schreiber s;
  schreibeJson(s, *bericht);
  EXPECT_THAT(s.ergebnis(), HasSubstr(R"("geaendert":true,"manifest_neu_geladen":false})"));

  // A second run finds nothing to do and downloads nothing.
  const int zips = ablage.anzahl(zipPfad());
  std::tie(bericht, err) = test::aktualisiere(ablauf, Kontext::hintergrund());
  ASSERT_FALSE(err) << err.text();
  EXPECT_FALSE(bericht->Geaendert);
  EXPECT_EQ(bericht->Ergebnis, Ergebnis{});
  EXPECT_EQ(ablage.anzahl(zipPfad()), zips);
  // No lock file stays behind after a run.
  EXPECT_FALSE(fs::exists(tmp / "spiel" / ".kelvora-sperre"));
  s = json::Schreiber();
  schreibeJson(s, *bericht);
  // An empty result writes its lists as null, not as empty arrays.
  EXPECT_THAT(s.ergebnis(), HasSubstr(R"("ergebnis":{"ersetzt":null,"neu_angelegt":null,"gesichert":null,)"));
}

TEST_F(AktualisiereTest, ZipMismatchReloadsOnceAndNeverDownloadsAThirdTime) {
  const test::Veroeffentlichung v = test::veroeffentliche(freigabe, haupt);
  std::string verdorben = v.zip;
  // Flipping one bit in the middle of the ZIP breaks its match with the manifest.
  verdorben[verdorben.size() / 2] ^= 1;
  // The republished manifest already matches the folder as it is.
  test::Freigabe wieOrdner = freigabe;
  wieOrdner.dateien = {{"ovlex_us.txt", "lex alt"}};
  const test::Veroeffentlichung aktuell = test::veroeffentliche(wieOrdner, haupt);
  struct Fall {
    std::string name;
    std::vector<std::string> zips;
    std::vector<std::string> manifeste, signaturen;
    bool gelingt;
    bool geaendert;
  };
  // A good second ZIP succeeds after two downloads. Two bad ones fail without a third download.
  // When the reloaded manifest already matches the folder, one download suffices and nothing
  // changes.
  const Fall faelle[] = {
      {"bad then good", {verdorben, v.zip}, {v.manifest}, {v.signatur}, true, true},
      {"bad twice", {verdorben, verdorben, v.zip}, {v.manifest}, {v.signatur}, false, false},
      {"bad, then nothing to do",
       {verdorben},
       {v.manifest, aktuell.manifest},
       {v.signatur, aktuell.signatur},
       true,
       false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // Each case resets the game folder to the fixture's starting snapshot.
    for (const auto& [name, inhalt] : test::standVon(tmp / "spiel")) fs::remove(tmp / "spiel" / name);
    for (const auto& [name, inhalt] : vorher) test::schreibeDatei(tmp / "spiel" / name, inhalt);
    // A server per case, so its request counts start at zero.
    test::Ablage eigene;
    eigene.lege("/r/manifest.json", f.manifeste);
    eigene.lege("/r/manifest.json.sig", f.signaturen);
    eigene.lege(zipPfad(), f.zips);
    Ablauf a = ablauf;
    a.ManifestURL = eigene.adresse("/r/manifest.json");
    meldungen.clear();
    auto [bericht, err] = test::aktualisiere(a, Kontext::hintergrund());
    ASSERT_TRUE(bericht);
    // Every case reloads the manifest after the mismatch, and the mismatch is reported in exactly
    // one message.
    EXPECT_TRUE(bericht->NeuGeladen);
    EXPECT_EQ(eigene.anzahl(zipPfad()), f.name == "bad, then nothing to do" ? 1 : 2);
    EXPECT_EQ(std::count_if(
                  meldungen.begin(), meldungen.end(),
                  [](const std::string& m) { return m.starts_with("Die ZIP passt nicht zum Manifest ("); }),
              1);
    EXPECT_EQ(!err, f.gelingt) << err.text();
    EXPECT_EQ(bericht->Geaendert, f.geaendert);
    if (!f.gelingt) {
      EXPECT_TRUE(ist(err, ErrAbweichung));
      EXPECT_THAT(err.text(), ::testing::EndsWith(". Es wurde nichts geändert"));
      // After a final mismatch the folder matches the snapshot exactly.
      EXPECT_EQ(test::standVon(tmp / "spiel"), vorher);
    }
    EXPECT_THAT(reste(), ::testing::IsEmpty());
  }
}

TEST_F(AktualisiereTest, RefusedGoAheadChangesNothingAndCleansUpInOrder) {
  // Every removal is recorded together with whether the lock was still held.
  std::vector<std::string> entfernt;
  test::PrimitivWache wache;
  // 18 is the length of .kelvora-download-, so that name is kept whole, while staged names keep
  // their .kelvora-neu- prefix and five more characters.
  test::greifeEin([&](int, std::string_view art, const std::string& pfad) {
    if (art == "entfernen") {
      const bool gesperrt = fs::exists(tmp / "spiel" / ".kelvora-sperre");
      entfernt.push_back(fs::path(pfad).filename().string().substr(0, 18) + (gesperrt ? " gesperrt" : ""));
    }
    return 0;
  });
  int gefragt = 0;
  // The go-ahead is refused and counted.
  ablauf.VorDemErsetzen = [&] {
    ++gefragt;
    return false;
  };
  auto [bericht, err] = test::aktualisiere(ablauf, Kontext::hintergrund());
  ASSERT_TRUE(bericht);
  // It is asked exactly once, and the refusal gives ErrAbgebrochen with the nothing-changed text
  // and leaves the folder as it was.
  EXPECT_EQ(gefragt, 1);
  EXPECT_TRUE(ist(err, ErrAbgebrochen));
  EXPECT_EQ(err.text(), "abgebrochen. Es wurde nichts geändert");
  EXPECT_FALSE(bericht->Geaendert);
  EXPECT_EQ(test::standVon(tmp / "spiel"), vorher);
  // The staged files first, then the ZIP, all while the folder is still locked.
  ASSERT_EQ(entfernt.size(), 3u);
  EXPECT_THAT(entfernt[0], ::testing::StartsWith(".kelvora-neu-"));
  EXPECT_THAT(entfernt[1], ::testing::StartsWith(".kelvora-neu-"));
  EXPECT_EQ(entfernt[2], ".kelvora-download- gesperrt");
  // The lock still existed at the first removal as well as at the last.
  EXPECT_THAT(entfernt[0], ::testing::EndsWith(" gesperrt"));

  // A cancelled context is not asked at all.
  const Kontext ctx = Kontext::hintergrund().mitAbbruch();
  ctx.abbrechen();
  std::tie(bericht, err) = test::aktualisiere(ablauf, ctx);
  EXPECT_TRUE(ist(err, ErrAbgebrochen));
  EXPECT_EQ(gefragt, 1);
  EXPECT_EQ(test::standVon(tmp / "spiel"), vorher);
}

TEST_F(AktualisiereTest, EarlyFailuresGiveNoReport) {
  // Taking the folder lock from the test makes the run fail with ErrLaeuftBereits and no report;
  // calling the returned function frees the folder for the following cases.
  auto frei = Sperre(ablauf.Ordner);
  ASSERT_TRUE(frei);
  auto [bericht, err] = test::aktualisiere(ablauf, Kontext::hintergrund());
  EXPECT_FALSE(bericht);
  EXPECT_TRUE(ist(err, ErrLaeuftBereits)) << err.text();
  (*frei)();

  Ablauf ohneOrdner = ablauf;
  // A folder that does not exist also fails before any report.
  ohneOrdner.Ordner = (tmp / "leer").string();
  std::tie(bericht, err) = test::aktualisiere(ohneOrdner, Kontext::hintergrund());
  EXPECT_FALSE(bericht);
  EXPECT_TRUE(ist(err, ErrKeinSpielordner));

  // A failed check still gives a report, without a check in it.
  ablauf.ManifestURL = ablage.adresse("/fehlt/manifest.json");
  std::tie(bericht, err) = test::aktualisiere(ablauf, Kontext::hintergrund());
  ASSERT_TRUE(bericht);
  EXPECT_FALSE(bericht->Pruefung);
  EXPECT_TRUE(err);
  json::Schreiber s;
  schreibeJson(s, *bericht);
  // pruefung leads the report's JSON, here as null.
  EXPECT_THAT(s.ergebnis(), ::testing::StartsWith(R"({"pruefung":null,"ergebnis":{)"));
  EXPECT_EQ(test::standVon(tmp / "spiel"), vorher);
}

// ---- Game start ---------------------------------------------------------------

TEST(StarteSpiel, PreparesOvgamePatchmeInTheFolder) {
  const test::TempOrdner tmp;
  const std::string ordner = tmp.pfad().string();
  int aufrufe = 0;
  // The recording starter checks the prepared start, which is ovgame.exe with the single argument
  // patchme in the folder, and always fails.
  const Starter zeichne = [&](const Spielstart& s) -> Status {
    ++aufrufe;
    EXPECT_EQ(s.Programm, ordner + "/ovgame.exe");
    EXPECT_EQ(s.Argumente, (std::vector<std::string>{"patchme"}));
    EXPECT_EQ(s.Ordner, ordner);
    return Fehler::neu("kaputt");
  };
  // Without ovgame.exe the folder is refused before the starter is called.
  Status st = StarteSpiel(ordner, zeichne);
  EXPECT_TRUE(ist(st.error(), ErrKeinSpielordner));
  EXPECT_EQ(aufrufe, 0);

  test::schreibeDatei(tmp / "ovgame.exe", "x");
  st = StarteSpiel(ordner, zeichne);
  EXPECT_EQ(aufrufe, 1);
  // The starter's error comes back behind a fixed prefix.
  EXPECT_EQ(st.error().text(), "Orvandel konnte nicht gestartet werden: kaputt");
}

// Waits for a file the detached game writes; the game runs on its own.
std::string warteAuf(const fs::path& p) {
  // 6000 waits of 10 ms give up after about 60 seconds; an empty string then means the file never
  // appeared.
  for (int i = 0; i < 6000 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(p) ? test::leseDatei(p) : "";
}

TEST(StarteSpiel, DefaultStarterRunsScriptsDirectlyAndWindowsProgramsThroughWine) {
  const test::TempOrdner tmp;
  fs::create_directories(tmp / "bin");
  fs::create_directories(tmp / "leer");
  const std::string protokoll = (tmp / "protokoll").string();
  // A recording wine: its arguments and working folder.
  test::schreibeDatei(tmp / "bin" / "wine", "#!/bin/sh\necho \"wine $* in $(pwd)\" > " + protokoll +
                                                ".tmp && /bin/mv " + protokoll + ".tmp " + protokoll + "\n");
  fs::permissions(tmp / "bin" / "wine", fs::perms::owner_all);
  // Script and fake wine write their line to a temporary file and rename it, so warteAuf never
  // reads a half-written record.
  const std::string skript = "#!/bin/sh\necho \"skript $* in $(pwd)\" > " + protokoll + ".tmp && /bin/mv " +
                             protokoll + ".tmp " + protokoll + "\nsleep 1\n";
  const std::string ordner = (tmp / "spiel").string();
  fs::create_directories(ordner);
  // PATH is saved so it can be restored after each case.
  const char* altPfad = std::getenv("PATH");
  const std::string gesichert = altPfad ? altPfad : "";
  struct Fall {
    std::string name;
    std::string programm;
    std::string suchpfad;
    std::string erwartet;  // what the game wrote, or the error text
    bool gelingt;
  };
  // Scripts run directly, and a file starting like a Windows executable runs through the wine
  // found in PATH. With no wine there, or with content that is neither, the start fails with the
  // shown text.
  const Fall faelle[] = {
      {"script", skript, gesichert, "skript patchme in " + ordner + "\n", true},
      {"Windows program", "MZ\x90\x00", (tmp / "bin").string(),
       "wine " + ordner + "/ovgame.exe patchme in " + ordner + "\n", true},
      {"Windows program without wine", "MZ\x90\x00", (tmp / "leer").string(),
       "Orvandel konnte nicht gestartet werden: ovgame.exe ist ein Windows-Programm, und „wine“ wurde im "
       "Suchpfad "
       "(PATH) nicht gefunden; bitte Wine installieren",
       false},
      {"not executable", "kein Programm", gesichert,
       "Orvandel konnte nicht gestartet werden: exec " + ordner + "/ovgame.exe: exec format error", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    fs::remove(protokoll);
    // Each case overwrites ovgame.exe and makes it executable for the owner.
    test::schreibeDatei(fs::path(ordner) / "ovgame.exe", f.programm);
    fs::permissions(fs::path(ordner) / "ovgame.exe", fs::perms::owner_all);
    ::setenv("PATH", f.suchpfad.c_str(), 1);
    // PATH is swapped only around this call, so wine has to be found while the start is being
    // made.
    const Status st = StarteSpiel(ordner);
    ::setenv("PATH", gesichert.c_str(), 1);
    if (f.gelingt) {
      ASSERT_TRUE(st) << st.error().text();
      // The started program writes after StarteSpiel returns, so the test waits for its record.
      EXPECT_EQ(warteAuf(protokoll), f.erwartet);
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().text(), f.erwartet);
    }
    // The game is nobody's child here: no zombie is left to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD from waitpid(-1) means this process has no child at all, so the started program was
    // not left as a direct child.
    EXPECT_EQ(errno, ECHILD);
  }
}

}  // namespace
}  // namespace kelvora::kern
