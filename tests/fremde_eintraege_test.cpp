// Links, folders and other entries planted under the names the patcher keeps
// beside the client files. None of them is trusted: every run that would use
// one stops with a message naming it, and nothing in the folder or outside it
// changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "hilfe/client_ordner.hpp"
#include "hilfe/primitive.hpp"
#include "kern/spielordner/aufraeumen.hpp"
#include "kern/spielordner/fremder_eintrag.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/rueckgaengig.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora::kern {
namespace {

namespace fs = std::filesystem;
using test::Stand;

// How a planted entry is made at `pfad`; `draussen` is a file outside the folder.
struct Pflanze {
  std::string was;
  DateiArt art;
  std::function<void(const fs::path& pfad, const fs::path& draussen)> lege;
};

const std::vector<Pflanze>& pflanzen() {
  static const std::vector<Pflanze> alle = {
      {"link to a file outside", DateiArt::Link,
       [](const fs::path& p, const fs::path& draussen) { fs::create_symlink(draussen, p); }},
      {"link to nothing", DateiArt::Link,
       [](const fs::path& p, const fs::path& draussen) {
         fs::create_symlink(draussen.string() + ".neu", p);
       }},
      {"folder", DateiArt::Verzeichnis, [](const fs::path& p, const fs::path&) { fs::create_directory(p); }},
      {"FIFO", DateiArt::Sonstige,
       [](const fs::path& p, const fs::path&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  return alle;
}

// The names, each beside the client file for which the planted entry does the
// most harm when trusted.
const std::vector<std::string> namen = {
    "ovlex_us.txt.vor-kelvora.bak",     // the update would move ovlex_us.txt aside and delete it
    "ovlex_us.txt.vor-kelvora.fehlte",  // the undo would delete ovlex_us.txt
    "ovrun_us.txt.kelvora-alt",         // the clean-up would move the entry into ovrun_us.txt's place
};

// One run that meets the planted entry.
struct Lauf {
  std::string was;
  std::function<Fehler(const std::string& ordner, const test::Mischordner& m)> starte;
};

const std::vector<Lauf> laeufe = {
    {"update",
     [](const std::string& o, const test::Mischordner& m) {
       Gestaged g = m.stage();
       auto e = Installieren(o, m.status(), g);
       g.Entferne();
       return e.fehler();
     }},
    {"clean-up", [](const std::string& o, const test::Mischordner&) { return aufraeumen(o).fehler(); }},
    {"undo", [](const std::string& o, const test::Mischordner&) { return Rueckgaengig(o).Fehler; }},
};

TEST(FremdeEintraege, StopEveryRunWithTheirPathAndChangeNothing) {
  test::PrimitivWache wache;
  for (const Lauf& lauf : laeufe) {
    for (const std::string& name : namen) {
      for (const Pflanze& pflanze : pflanzen()) {
        SCOPED_TRACE(lauf.was + ", " + name + ", " + pflanze.was);
        test::TempOrdner aussen;
        const fs::path draussen = aussen / "eigene.txt";
        test::schreibeDatei(draussen, "gehört nicht zum Spiel");
        test::TempOrdner ordner;
        test::Mischordner m(ordner.pfad());
        const fs::path gepflanzt = ordner / name;
        pflanze.lege(gepflanzt, draussen);
        const Stand vorher = test::standVon(ordner.pfad());
        const fs::file_type artVorher = fs::symlink_status(gepflanzt).type();

        const Fehler f = lauf.starte(ordner.pfad().string(), m);
        ASSERT_TRUE(f);
        EXPECT_EQ(f.text(), fremderEintrag(gepflanzt.string(), pflanze.art).text());
        const FremderEintrag* daten = finde<FremderEintrag>(f);
        ASSERT_NE(daten, nullptr);
        EXPECT_EQ(daten->Pfad, gepflanzt.string());

        EXPECT_EQ(test::standVon(ordner.pfad()), vorher);
        EXPECT_EQ(fs::symlink_status(gepflanzt).type(), artVorher);
        EXPECT_EQ(test::standVon(aussen.pfad()), (Stand{{"eigene.txt", "gehört nicht zum Spiel"}}));
      }
    }
  }
}

TEST(FremdeEintraege, TheMessageNamesPathAndKind) {
  EXPECT_EQ(
      fremderEintrag("/spiel/ovhost.txt.vor-kelvora.bak", DateiArt::Link).text(),
      "/spiel/ovhost.txt.vor-kelvora.bak ist keine normale Datei, sondern eine Verknüpfung; der Patcher "
      "legt dort nur eigene Dateien ab und hat nichts geändert. Bitte diesen Eintrag entfernen oder "
      "umbenennen");
  EXPECT_TRUE(fremderEintrag("/spiel/x", DateiArt::Verzeichnis)
                  .text()
                  .starts_with("/spiel/x ist keine normale Datei, sondern ein Ordner;"));
  EXPECT_TRUE(fremderEintrag("/spiel/x", DateiArt::Sonstige)
                  .text()
                  .starts_with("/spiel/x ist keine normale Datei, sondern ein Sondereintrag;"));
}

// The lock is taken before anything else; a planted entry there must neither
// be followed nor count as the lock.
TEST(FremdeEintraege, AtTheLockNameNothingIsCreatedOrFollowed) {
  for (const Pflanze& pflanze : pflanzen()) {
    SCOPED_TRACE(pflanze.was);
    test::TempOrdner aussen;
    const fs::path draussen = aussen / "eigene.txt";
    test::schreibeDatei(draussen, "gehört nicht zum Spiel");
    test::TempOrdner ordner;
    const fs::path gepflanzt = ordner / SperrDatei;
    pflanze.lege(gepflanzt, draussen);

    Resultat<Frei> frei = Sperre(ordner.pfad().string());
    ASSERT_FALSE(frei);
    EXPECT_EQ(frei.error().text(), fremderEintrag(gepflanzt.string(), pflanze.art).text());
    EXPECT_EQ(test::standVon(aussen.pfad()), (Stand{{"eigene.txt", "gehört nicht zum Spiel"}}));
    EXPECT_FALSE(fs::exists(draussen.string() + ".neu"));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(gepflanzt)));
  }
}

}  // namespace
}  // namespace kelvora::kern
