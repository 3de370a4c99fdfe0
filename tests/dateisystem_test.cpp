#include "kern/system/dateisystem.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "hilfe/primitive.hpp"
#include "hilfe/temp_ordner.hpp"

namespace kelvora::kern {
namespace {

TEST(Dateisystem, InspectsWithoutFollowingLinks) {
  test::TempOrdner ordner;
  test::schreibeDatei(ordner / "datei", "12345");
  std::filesystem::create_directory(ordner / "ordner");
  std::filesystem::create_symlink(ordner / "datei", ordner / "link");
  struct Fall {
    std::string name;
    DateiArt art;
  };
  for (const auto& fall : std::vector<Fall>{
           {"datei", DateiArt::Regulaer}, {"ordner", DateiArt::Verzeichnis}, {"link", DateiArt::Link}}) {
    SCOPED_TRACE(fall.name);
    auto info = dateiInfo((ordner / fall.name).string());
    ASSERT_TRUE(info.has_value()) << info.error().text();
    EXPECT_EQ(info->Art, fall.art);
  }
  EXPECT_EQ(dateiInfo((ordner / "datei").string())->Groesse, 5);
}

TEST(Dateisystem, FailuresReadLikeSystemCallsAndKeepTheirErrno) {
  test::TempOrdner ordner;
  const std::string fehlt = (ordner / "fehlt").string();
  const std::string woanders = (ordner / "woanders").string();
  struct Fall {
    std::string was;
    Fehler f;
    std::string text;
  };
  const std::vector<Fall> faelle = {
      {"rename", umbenennen(fehlt, woanders).fehler(), "rename " + fehlt + " " + woanders},
      {"remove", entfernen(fehlt).fehler(), "remove " + fehlt},
      {"open", oeffneDatei(fehlt, O_RDONLY, 0).fehler(), "open " + fehlt},
      {"lstat", dateiInfo(fehlt).fehler(), "lstat " + fehlt},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    EXPECT_EQ(fall.f.text(), fall.text + ": no such file or directory");
    EXPECT_TRUE(istNichtGefunden(fall.f));
  }
}

TEST(Dateisystem, RenameReplacesTheTargetAndTemporaryFilesAreNewAndPrivate) {
  test::TempOrdner ordner;
  test::schreibeDatei(ordner / "neu", "neu");
  test::schreibeDatei(ordner / "ziel", "alt");
  ASSERT_TRUE(umbenennen((ordner / "neu").string(), (ordner / "ziel").string()).has_value());
  EXPECT_EQ(test::leseDatei(ordner / "ziel"), "neu");

  auto a = legeTempAn(ordner.pfad().string(), ".kelvora-neu-x-");
  auto b = legeTempAn(ordner.pfad().string(), ".kelvora-neu-x-");
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NE(a->pfad(), b->pfad());
  EXPECT_EQ(std::filesystem::status(a->pfad()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(a->schreibe(std::string_view("inhalt")).has_value());
  ASSERT_TRUE(synchron(*a).has_value());
  ASSERT_TRUE(a->schliessen().has_value());
  EXPECT_EQ(test::leseDatei(a->pfad()), "inhalt");

  auto c = legeTempAn(ordner.pfad().string(), ".kelvora-download-", ".zip");
  ASSERT_TRUE(c.has_value()) << c.error().text();
  std::string name = std::filesystem::path(c->pfad()).filename();
  ASSERT_TRUE(name.starts_with(".kelvora-download-") && name.ends_with(".zip")) << name;
  std::string ziffern = name.substr(18, name.size() - 18 - 4);
  EXPECT_FALSE(ziffern.empty());
  EXPECT_TRUE(std::ranges::all_of(ziffern, [](char z) { return z >= '0' && z <= '9'; })) << name;
}

// A name that is taken means another draw; any other failure ends the attempt.
TEST(Dateisystem, TemporaryFilesDrawAgainOnlyWhenTheNameIsTaken) {
  test::TempOrdner ordner;
  test::PrimitivWache wache;
  struct Fall {
    int fehler;
    int versuche;
    bool angelegt;
  };
  for (const auto& fall : std::vector<Fall>{{EEXIST, 4, true}, {EACCES, 1, false}, {ENOSPC, 1, false}}) {
    SCOPED_TRACE(fall.fehler);
    int versuche = 0;
    auto p = systemPrimitive();
    auto echt = p.OeffneDatei;
    p.OeffneDatei = [&](const std::string& pfad, int flags, mode_t rechte) -> Resultat<OffeneDatei> {
      if (++versuche < 4) return systemFehler("open", pfad, fall.fehler);
      return echt(pfad, flags, rechte);
    };
    setzePrimitive(p);
    auto datei = legeTempAn(ordner.pfad().string(), ".kelvora-neu-x-");
    EXPECT_EQ(versuche, fall.versuche);
    EXPECT_EQ(datei.has_value(), fall.angelegt);
    if (!datei) {
      EXPECT_EQ(finde<SystemFehler>(datei.error())->Nummer, fall.fehler);
    }
  }
}

}  // namespace
}  // namespace kelvora::kern
