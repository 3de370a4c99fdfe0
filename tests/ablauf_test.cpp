// The check run against a real HTTPS server: folder and settings first, the
// one reload after a signature failure, the main-key block after a
// reserve-key manifest, the notes and the JSON form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "hilfe/ablage.hpp"
#include "hilfe/primitive.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/ablauf.hpp"
#include "kern/format.hpp"

namespace kelvora::kern {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

class PruefeTest : public ::testing::Test {
 protected:
  PruefeTest() {
    fs::create_directory(tmp / "spiel");
    test::schreibeDatei(tmp / "spiel" / "ovgame.exe", "spiel");
    freigabe.dateien = {{"ovlex_us.txt", "lex neu"}, {"ovhost.txt", "host neu"}};
    veroeffentliche(freigabe);
    auto bund =
        std::make_shared<const Schluesselbund>(NeuerSchluesselbund(haupt.text(), reserve.text()).value());
    auto l = std::make_shared<Lader>();
    l->Schluessel = bund;
    ablauf.Lader = l;
    ablauf.Ordner = (tmp / "spiel").string();
    ablauf.ManifestURL = ablage.adresse("/r/manifest.json");
    ablauf.KonfigPfad = (tmp / "konfig" / "patcher.json").string();
    ablauf.Meldung = [this](const std::string& m) { meldungen.push_back(m); };
  }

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
  auto p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_FALSE(p->UpdateNoetig);
  EXPECT_EQ(p->Signatur, "Hauptschlüssel");
  EXPECT_EQ(p->Manifest.Release, "2026.12-test");
  ASSERT_EQ(p->Dateien.size(), 2u);
  EXPECT_EQ(p->Dateien[0].Name, "ovlex_us.txt");
  json::Schreiber s;
  schreibeJson(s, *p);
  EXPECT_THAT(s.ergebnis(), HasSubstr(R"("update_noetig":false,"signatur":"Hauptschlüssel"})"));

  std::filesystem::remove(tmp / "spiel" / "ovhost.txt");
  p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_TRUE(p->UpdateNoetig);
  EXPECT_EQ(p->Dateien[1].Zustand, Zustand::Fehlt);
  EXPECT_TRUE(meldungen.empty());
  EXPECT_FALSE(fs::exists(tmp / "konfig")) << "a check writes no settings without a reserve key";
}

TEST_F(PruefeTest, PatcherOfferOnlyWhenNewer) {
  struct Fall {
    std::string version;
    bool angeboten;
  };
  for (const Fall& f :
       {Fall{"1.0.1", true}, Fall{std::string(PatcherVersion), false}, Fall{"0.9.0", false}}) {
    SCOPED_TRACE(f.version);
    freigabe.patcher = PatcherDatei{f.version, PatcherName(f.version), std::string(64, 'c'), 100};
    veroeffentliche(freigabe);
    auto p = ablauf.Pruefe(Kontext::hintergrund());
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(p->PatcherUpdate.has_value(), f.angeboten);
    json::Schreiber s;
    schreibeJson(s, *p);
    EXPECT_EQ(s.ergebnis().find("\"patcher_update\"") != std::string::npos, f.angeboten);
    EXPECT_EQ(s.ergebnis().find("\"hinweise\""), std::string::npos);
  }
}

TEST_F(PruefeTest, FolderAndSettingsPathComeFirst) {
  ablauf.KonfigPfad.clear();
  auto p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), "interner Fehler: keine Einstellungsdatei für die Schlüsselsperre angegeben");

  ablauf.Ordner = (tmp / "leer").string();
  p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_TRUE(ist(p.error(), ErrKeinSpielordner)) << p.error().text();
  EXPECT_EQ(ablage.anzahl("/r/manifest.json"), 0);
}

TEST_F(PruefeTest, SignatureFailureIsReloadedExactlyOnce) {
  const test::Veroeffentlichung gut = test::veroeffentliche(freigabe, haupt);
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
    ablage.lege("/r/manifest.json.sig", f.signaturen);
    Ablauf a = ablauf;
    if (!f.mitMeldung) a.Meldung = nullptr;
    auto p = a.Pruefe(Kontext::hintergrund());
    const int laeufe = ablage.anzahl("/r/manifest.json.sig") - vorher;
    vorher += laeufe;
    EXPECT_EQ(laeufe, 2) << "exactly one reload, never a third load";
    EXPECT_EQ(meldungen.size(), f.mitMeldung ? 1u : 0u);
    if (f.mitMeldung) {
      EXPECT_THAT(meldungen[0], ::testing::StartsWith("Das Manifest ist nicht gültig signiert"));
      EXPECT_THAT(meldungen[0], ::testing::EndsWith("; Manifest und Signatur werden neu geladen."));
    }
    EXPECT_EQ(p.has_value(), f.gelingt);
    if (!f.gelingt) {
      EXPECT_TRUE(ist(p.error(), ErrSignatur));
      EXPECT_THAT(p.error().text(),
                  ::testing::EndsWith(". Aus Sicherheitsgründen wurde nichts geändert. Bitte später erneut "
                                      "versuchen; bleibt der Fehler, im Discord melden"));
    }
  }
}

TEST_F(PruefeTest, NetworkFailureIsNotRetriedAndCancelSaysAbgebrochen) {
  ablauf.ManifestURL = ablage.adresse("/fehlt/manifest.json");
  auto p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_FALSE(ist(p.error(), ErrSignatur));
  EXPECT_EQ(ablage.anzahl("/fehlt/manifest.json"), 1);

  ablauf.ManifestURL = ablage.adresse("/r/manifest.json");
  const Kontext ctx = Kontext::hintergrund().mitAbbruch();
  ctx.abbrechen();
  p = ablauf.Pruefe(ctx);
  ASSERT_FALSE(p);
  EXPECT_TRUE(ist(p.error(), ErrAbgebrochen));
  EXPECT_EQ(p.error().text(), "abgebrochen. Es wurde nichts geändert");
}

TEST_F(PruefeTest, ReserveKeyBlocksTheMainKeySilently) {
  veroeffentliche(freigabe, &reserve);
  auto p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->Signatur, "Reserveschlüssel");
  EXPECT_TRUE(p->Hinweise.empty());
  EXPECT_TRUE(LadeKonfig(ablauf.KonfigPfad)->HauptGesperrt(haupt.id()));
  const std::string nachher = test::leseDatei(ablauf.KonfigPfad);

  // Already recorded: the settings file is not written again.
  fs::last_write_time(ablauf.KonfigPfad, fs::file_time_type{});
  p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(fs::last_write_time(ablauf.KonfigPfad), fs::file_time_type{});

  // From now on a manifest signed with the main key is refused.
  veroeffentliche(freigabe, &haupt);
  p = ablauf.Pruefe(Kontext::hintergrund());
  ASSERT_FALSE(p);
  EXPECT_TRUE(ist(p.error(), ErrSignatur));
  EXPECT_EQ(test::leseDatei(ablauf.KonfigPfad), nachher);
}

TEST_F(PruefeTest, ReserveBlockThatCannotBeSavedBecomesANote) {
  // The settings file cannot be replaced, but its marker can be made; or the
  // settings folder is a file, so neither can be made.
  const std::string konfig = ablauf.KonfigPfad;
  const std::string blockiert = (tmp / "blockiert" / "patcher.json").string();
  test::schreibeDatei(tmp / "blockiert", "keine Ordner");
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
  test::greifeEin([](int, std::string_view art, const std::string& pfad) {
    return art == "anlegen" && pfad.find(".patcher-") != std::string::npos ? EIO : 0;
  });
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    ablauf.KonfigPfad = f.konfigPfad;
    for (const std::string minPatcher : {"1.0.0", "99.0.0"}) {
      SCOPED_TRACE(minPatcher);
      fs::remove_all(tmp / "konfig");
      freigabe.minPatcher = minPatcher;
      veroeffentliche(freigabe, &reserve);
      auto p = ablauf.Pruefe(Kontext::hintergrund());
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
    for (const auto& e : fs::directory_iterator(tmp.pfad())) fs::remove(e.path());
    test::schreibeDatei(tmp / f.datei, aktuell);
    if (f.backup) test::schreibeDatei(tmp / (f.datei + ".vor-kelvora.bak"), *f.backup);
    if (f.marker) test::schreibeDatei(tmp / (f.datei + ".vor-kelvora.fehlte"), "");
    DateiStatus d;
    d.Name = f.datei;
    d.Zustand = f.zustand;
    d.LokalSHA256 = test::sha256Hex(aktuell);
    EXPECT_EQ(hinweiseVorDemErsetzen(ordner, {d}), f.erwartet);
  }
}

}  // namespace
}  // namespace kelvora::kern
