#include "kern/spielordner/dateien.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "hilfe/kindprozess.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/hash_datei.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {
namespace {

namespace fs = std::filesystem;
using test::leseDatei;
using test::schreibeDatei;
using test::sha256Hex;
using test::TempOrdner;

constexpr std::string_view leerSHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

Datei sollFuer(std::string name, std::string_view inhalt) {
  return Datei{std::move(name), sha256Hex(inhalt), static_cast<std::int64_t>(inhalt.size())};
}

std::string alsJson(const DateiStatus& st) {
  json::Schreiber s;
  schreibeJson(s, st);
  return s.ergebnis();
}

// A folder that everybody may enter and read but only root may change.
void nurLesbarFuerAndere(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
}

// ---- PruefeOrdner -------------------------------------------------------------

TEST(PruefeOrdner, RecognisesTheGameFolder) {
  TempOrdner tmp;
  fs::create_directory(tmp / "datei");
  schreibeDatei(tmp / "datei" / "ovgame.exe", "MZ");
  fs::create_directories(tmp / "ordner" / "ovgame.exe");
  fs::create_directory(tmp / "link");
  fs::create_symlink(tmp / "datei" / "ovgame.exe", tmp / "link" / "ovgame.exe");
  fs::create_directory(tmp / "linkAufOrdner");
  fs::create_directory_symlink(tmp / "ordner" / "ovgame.exe", tmp / "linkAufOrdner" / "ovgame.exe");
  fs::create_directory(tmp / "toterLink");
  fs::create_symlink(tmp / "nirgends", tmp / "toterLink" / "ovgame.exe");
  fs::create_directory(tmp / "leer");

  struct Fall {
    std::string ordner;
    bool angenommen;
  };
  const std::vector<Fall> faelle = {
      {(tmp / "datei").string(), true},
      {(tmp / "datei").string() + "/", true},
      {(tmp / "link").string(), true},
      {(tmp / "ordner").string(), false},
      {(tmp / "linkAufOrdner").string(), false},
      {(tmp / "toterLink").string(), false},
      {(tmp / "leer").string(), false},
      {(tmp / "gibtsnicht").string(), false},
      // Cut at the NUL, the path would name the file itself.
      {(tmp / "datei" / "ovgame.exe").string() + std::string("\0x", 2), false},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.ordner);
    const Status st = PruefeOrdner(fall.ordner);
    if (fall.angenommen) {
      EXPECT_TRUE(st) << st.error().text();
      continue;
    }
    ASSERT_FALSE(st);
    EXPECT_TRUE(ist(st.error(), ErrKeinSpielordner));
    // A path holding a control character is shown quoted.
    EXPECT_EQ(st.error().text(), "kein Orvandel-Ordner: in " + anzeigbar(fall.ordner) +
                                     " fehlt ovgame.exe \u2013 bitte den Ordner des Zan5-Clients wählen");
  }
}

TEST(PruefeOrdner, WithoutAFolder) {
  const Status st = PruefeOrdner("");
  ASSERT_FALSE(st);
  EXPECT_TRUE(ist(st.error(), ErrKeinSpielordner));
  EXPECT_EQ(st.error().text(), "kein Orvandel-Ordner: kein Ordner gewählt");
}

// ---- HashDatei ------------------------------------------------------------------

TEST(HashDatei, StreamsFilesOfAnySize) {
  TempOrdner tmp;
  // Sizes around the read buffer's edges, so chunking cannot drop or repeat bytes.
  for (std::size_t groesse :
       {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20, (std::size_t{3} << 20) + 7}) {
    SCOPED_TRACE(groesse);
    std::string inhalt(groesse, '\0');
    for (std::size_t i = 0; i < groesse; ++i) inhalt[i] = static_cast<char>((i * 131) % 251);
    schreibeDatei(tmp / "d", inhalt);
    Resultat<Hash> h = HashDatei((tmp / "d").string());
    ASSERT_TRUE(h) << h.error().text();
    EXPECT_EQ(h->SHA256, sha256Hex(inhalt));
    EXPECT_EQ(h->Bytes, static_cast<std::int64_t>(groesse));
  }
}

TEST(HashDatei, FailuresCarryTheSystemCause) {
  TempOrdner tmp;
  const std::string fehlt = (tmp / "fehlt").string();
  Resultat<Hash> h = HashDatei(fehlt);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().text(), "open " + fehlt + ": no such file or directory");
  EXPECT_TRUE(istNichtGefunden(h.error()));

  h = HashDatei(tmp.pfad().string());
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().text(), "read " + tmp.pfad().string() + ": is a directory");

  // Cut at the NUL, the path would name the file "d".
  schreibeDatei(tmp / "d", "Text");
  const std::string mitNul = (tmp / "d").string() + std::string("\0/x", 3);
  h = HashDatei(mitNul);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().text(), "open " + quote(mitNul) + ": invalid argument");
  Resultat<std::optional<Hash>> normal = hashNormaleDatei(mitNul);
  ASSERT_FALSE(normal);
  EXPECT_EQ(normal.error().text(), "open " + quote(mitNul) + ": invalid argument");
}

// What the check finds when it opens an entry it had seen as a regular file,
// should something else have taken the name in between.
TEST(HashDatei, OnlyRegularFilesWithoutFollowingLinks) {
  TempOrdner tmp;
  schreibeDatei(tmp / "datei", "Text\n");
  fs::create_symlink(tmp / "datei", tmp / "link");
  fs::create_directory(tmp / "ordner");
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);  // an open that waited for a writer would hang here
  struct Fall {
    std::string name;
    bool hash;
  };
  const std::vector<Fall> faelle = {{"datei", true}, {"link", false}, {"ordner", false}, {"fifo", false}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Resultat<std::optional<Hash>> h = hashNormaleDatei((tmp / fall.name).string());
    ASSERT_TRUE(h) << h.error().text();
    ASSERT_EQ(h->has_value(), fall.hash);
    if (fall.hash) {
      EXPECT_EQ((*h)->SHA256, sha256Hex("Text\n"));
      EXPECT_EQ((*h)->Bytes, 5);
    }
  }
  Resultat<std::optional<Hash>> fehlt = hashNormaleDatei((tmp / "fehlt").string());
  ASSERT_FALSE(fehlt);
  EXPECT_EQ(fehlt.error().text(), "open " + (tmp / "fehlt").string() + ": no such file or directory");
}

// ---- PruefeDateien --------------------------------------------------------------

TEST(PruefeDateien, StatePerFileInManifestOrder) {
  TempOrdner tmp;
  const std::string inhalt = "Schwert=Klinge\n";
  struct Fall {
    std::string name;
    std::string lokal;
    Datei soll;
    Zustand erwartet;
  };
  Datei groesseFalsch = sollFuer("ovrun_us.txt", inhalt);
  groesseFalsch.Size += 1;
  Datei hashFalsch = sollFuer("ovhost.txt", inhalt);
  hashFalsch.SHA256 = sha256Hex("Schwert=Klingx\n");
  Datei grossBuchstaben = sollFuer("ovstr_us.txt", inhalt);
  for (char& c : grossBuchstaben.SHA256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const std::vector<Fall> faelle = {
      {"ovlex_us.txt", inhalt, sollFuer("ovlex_us.txt", inhalt), Zustand::Aktuell},
      {"ovrun_us.txt", inhalt, groesseFalsch, Zustand::UpdateVerfuegbar},
      {"ovhost.txt", inhalt, hashFalsch, Zustand::UpdateVerfuegbar},
      {"ovstr_us.txt", inhalt, grossBuchstaben, Zustand::UpdateVerfuegbar},
  };
  // Each case alone, then the fixed four in one manifest to see the order kept.
  Manifest alle;
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    schreibeDatei(tmp / fall.name, fall.lokal);
    Manifest m;
    m.Files = {fall.soll};
    alle.Files.push_back(fall.soll);
    Resultat<std::vector<DateiStatus>> st = PruefeDateien(tmp.pfad().string(), m);
    ASSERT_TRUE(st) << st.error().text();
    ASSERT_EQ(st->size(), 1u);
    EXPECT_EQ((*st)[0].Name, fall.name);
    EXPECT_EQ((*st)[0].Zustand, fall.erwartet);
    EXPECT_EQ((*st)[0].LokalSHA256, sha256Hex(fall.lokal));
    EXPECT_EQ((*st)[0].LokalSize, static_cast<std::int64_t>(fall.lokal.size()));
    EXPECT_EQ((*st)[0].Soll, fall.soll);
  }
  std::reverse(alle.Files.begin(), alle.Files.end());
  Resultat<std::vector<DateiStatus>> st = PruefeDateien(tmp.pfad().string(), alle);
  ASSERT_TRUE(st);
  ASSERT_EQ(st->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*st)[i].Name, alle.Files[i].Name);
  EXPECT_TRUE(BrauchtUpdate(*st));
}

TEST(PruefeDateien, MissingAndEmptyFileInJson) {
  TempOrdner tmp;
  schreibeDatei(tmp / "ovhost.txt", "");
  Manifest m;
  m.Files = {sollFuer("ovlex_us.txt", "abc"), sollFuer("ovhost.txt", "x")};
  Resultat<std::vector<DateiStatus>> st = PruefeDateien(tmp.pfad().string(), m);
  ASSERT_TRUE(st) << st.error().text();
  ASSERT_EQ(st->size(), 2u);

  EXPECT_EQ((*st)[0].Zustand, Zustand::Fehlt);
  EXPECT_EQ(
      alsJson((*st)[0]),
      R"({"name":"ovlex_us.txt","zustand":"fehlt","lokal_size":0,"soll":{"name":"ovlex_us.txt","sha256":")" +
          sha256Hex("abc") + R"(","size":3}})");
  EXPECT_EQ((*st)[1].Zustand, Zustand::UpdateVerfuegbar);
  EXPECT_EQ(alsJson((*st)[1]), R"({"name":"ovhost.txt","zustand":"Update verfügbar","lokal_sha256":")" +
                                   std::string(leerSHA256) +
                                   R"(","lokal_size":0,"soll":{"name":"ovhost.txt","sha256":")" +
                                   sha256Hex("x") + R"(","size":1}})");
}

TEST(PruefeDateien, LinksFoldersAndOtherEntriesEndTheCheck) {
  TempOrdner tmp;
  const std::string inhalt = "Text\n";
  schreibeDatei(tmp / "richtig.txt", inhalt);
  struct Fall {
    std::string art;
    std::function<void(const fs::path&)> lege;
  };
  const std::vector<Fall> faelle = {
      {"Link auf die richtige Datei", [&](const fs::path& p) { fs::create_symlink(tmp / "richtig.txt", p); }},
      {"toter Link", [&](const fs::path& p) { fs::create_symlink(tmp / "nirgends", p); }},
      {"Ordner", [](const fs::path& p) { fs::create_directory(p); }},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.art);
    fs::remove_all(tmp / "client");
    fs::create_directory(tmp / "client");
    schreibeDatei(tmp / "client" / "ovlex_us.txt", inhalt);
    fall.lege(tmp / "client" / "ovhost.txt");
    Manifest m;
    m.Files = {sollFuer("ovlex_us.txt", inhalt), sollFuer("ovhost.txt", inhalt)};
    // A doubled separator shows that the message names the cleaned full path.
    Resultat<std::vector<DateiStatus>> st = PruefeDateien((tmp / "client").string() + "//", m);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), (tmp / "client" / "ovhost.txt").string() + " ist keine normale Datei");
  }
}

// Another process keeps swapping the client file for a link to a file that
// matches the manifest. Whenever the check looks, it must see either the plain
// file or the link, and never reach the link's target.
TEST(PruefeDateien, ALinkSlippedInBetweenCheckAndOpenIsNotFollowed) {
  TempOrdner tmp;
  const fs::path client = tmp / "client";
  fs::create_directory(client);
  schreibeDatei(tmp / "ziel.txt", "richtig\n");
  schreibeDatei(client / "ovhost.txt", "alt\n");
  const std::string datei = (client / "ovhost.txt").string();
  const std::string neueDatei = (client / "neu").string();
  const std::string neuerLink = (client / "link").string();
  const std::string ziel = (tmp / "ziel.txt").string();
  test::Kind tauscher([&]() -> std::string {
    for (;;) {
      if (symlink(ziel.c_str(), neuerLink.c_str()) != 0 || rename(neuerLink.c_str(), datei.c_str()) != 0)
        return "link failed";
      schreibeDatei(neueDatei, "alt\n");
      if (rename(neueDatei.c_str(), datei.c_str()) != 0) return "rename failed";
    }
  });

  Manifest m;
  m.Files = {sollFuer("ovhost.txt", "richtig\n")};
  int alsDatei = 0;
  int alsLink = 0;
  for (int i = 0; i < 50000; ++i) {
    Resultat<std::vector<DateiStatus>> st = PruefeDateien(client.string(), m);
    if (!st) {
      ASSERT_EQ(st.error().text(), datei + " ist keine normale Datei");
      ++alsLink;
      continue;
    }
    ASSERT_EQ((*st)[0].LokalSHA256, sha256Hex("alt\n")) << "the link was followed";
    ++alsDatei;
  }
  // Both shapes were seen, so the swapping really raced the checks.
  EXPECT_GT(alsDatei, 0);
  EXPECT_GT(alsLink, 0);
}

TEST(PruefeDateien, AFolderWithANulIsNotCutShort) {
  TempOrdner tmp;
  schreibeDatei(tmp / "ovhost.txt", "Text");
  // Cut at the NUL, the joined path would name the file above.
  const std::string ordner = (tmp / "ovhost.txt").string() + std::string("\0x", 2);
  Manifest m;
  m.Files = {sollFuer("ovhost.txt", "Text")};
  Resultat<std::vector<DateiStatus>> st = PruefeDateien(ordner, m);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(),
            "ovhost.txt nicht lesbar: lstat " + quote(verbinde(ordner, "ovhost.txt")) + ": invalid argument");
}

TEST(PruefeDateien, UnreadableFileOrFolderAsAnUnprivilegedUser) {
  TempOrdner tmp;
  nurLesbarFuerAndere(tmp.pfad());
  const fs::path offen = tmp / "offen";
  fs::create_directory(offen);
  nurLesbarFuerAndere(offen);
  schreibeDatei(offen / "ovhost.txt", "geheim");
  fs::permissions(offen / "ovhost.txt", fs::perms::owner_read | fs::perms::owner_write);
  const fs::path zu = tmp / "zu";
  fs::create_directory(zu);
  fs::permissions(zu, fs::perms::owner_all);

  struct Fall {
    fs::path ordner;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      {offen, "ovhost.txt nicht lesbar: open " + (offen / "ovhost.txt").string() + ": permission denied"},
      {zu, "ovhost.txt nicht lesbar: lstat " + (zu / "ovhost.txt").string() + ": permission denied"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.ordner);
    auto antwort = test::alsUnprivilegiert([&]() -> std::string {
      Manifest m;
      m.Files = {sollFuer("ovhost.txt", "geheim")};
      Resultat<std::vector<DateiStatus>> st = PruefeDateien(fall.ordner.string(), m);
      return st ? "gelesen" : format("%t|%s", istZugriffVerweigert(st.error()), st.error().text());
    });
    ASSERT_TRUE(antwort) << "cannot switch to an unprivileged user (the tests run as root): "
                         << antwort.error();
    EXPECT_EQ(*antwort, "true|" + fall.erwartet);
  }
}

TEST(BrauchtUpdate, OnlyWhenAFileIsNotCurrent) {
  const auto mit = [](std::vector<Zustand> zustaende) {
    std::vector<DateiStatus> liste;
    for (Zustand z : zustaende) {
      DateiStatus st;
      st.Zustand = z;
      liste.push_back(st);
    }
    return liste;
  };
  EXPECT_FALSE(BrauchtUpdate({}));
  EXPECT_FALSE(BrauchtUpdate(mit({Zustand::Aktuell, Zustand::Aktuell})));
  EXPECT_TRUE(BrauchtUpdate(mit({Zustand::Aktuell, Zustand::Fehlt})));
  EXPECT_TRUE(BrauchtUpdate(mit({Zustand::UpdateVerfuegbar, Zustand::Aktuell})));
}

// ---- Schreibrecht -----------------------------------------------------------------

TEST(PruefeSchreibrecht, LeavesNoTrace) {
  TempOrdner tmp;
  EXPECT_TRUE(PruefeSchreibrecht(tmp.pfad().string()));
  EXPECT_TRUE(fs::is_empty(tmp.pfad()));
}

TEST(PruefeSchreibrecht, MissingFolder) {
  TempOrdner tmp;
  const std::string fehlt = (tmp / "fehlt").string();
  const Status st = PruefeSchreibrecht(fehlt);
  ASSERT_FALSE(st);
  EXPECT_FALSE(ist(st.error(), ErrKeineSchreibrechte));
  EXPECT_TRUE(istNichtGefunden(st.error()));
  EXPECT_TRUE(std::regex_match(st.error().text(),
                               std::regex("Schreiben in " + fehlt + " fehlgeschlagen: open " + fehlt +
                                          "/\\.kelvora-schreibtest-[0-9]+: no such file or directory")))
      << st.error().text();
}

TEST(PruefeSchreibrecht, WithoutTheRightTheHintDependsOnTheFolder) {
  TempOrdner tmp;
  nurLesbarFuerAndere(tmp.pfad());
  struct Fall {
    std::string unterordner;
    std::string hinweis;
  };
  const std::vector<Fall> faelle = {
      {"Orvandel",
       "Bitte Schreibrechte für den Ordner einrichten oder Orvandel in einen eigenen Ordner wie C:\\Orvandel "
       "verschieben."},
      {"Programme/Orvandel",
       "Der Ordner liegt unter „Programme“; dort dürfen Programme ohne Administratorrechte nicht schreiben. "
       "Bitte "
       "Orvandel in einen eigenen Ordner wie C:\\Orvandel verschieben."},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.unterordner);
    const fs::path o = tmp / fall.unterordner;
    fs::create_directories(o);
    nurLesbarFuerAndere(o);
    nurLesbarFuerAndere(o.parent_path());
    auto antwort = test::alsUnprivilegiert([&]() -> std::string {
      const Status st = PruefeSchreibrecht(o.string());
      return st ? "schreibbar"
                : format("%t|%t|%s", ist(st.error(), ErrKeineSchreibrechte), istZugriffVerweigert(st.error()),
                         st.error().text());
    });
    ASSERT_TRUE(antwort) << "cannot switch to an unprivileged user (the tests run as root): "
                         << antwort.error();
    // The refusal itself is neither shown nor wrapped: the hint says what to do.
    EXPECT_EQ(*antwort, "true|false|keine Schreibrechte in " + o.string() + ". " + fall.hinweis +
                            " Der Patcher fordert bewusst keine Administratorrechte an.");
    EXPECT_TRUE(fs::is_empty(o));
  }
}

TEST(SchreibFehler, WordingPerCauseAndFolder) {
  const std::string programmeHinweis =
      "Der Ordner liegt unter „Programme“; dort dürfen Programme ohne Administratorrechte nicht schreiben. "
      "Bitte "
      "Orvandel in einen eigenen Ordner wie C:\\Orvandel verschieben.";
  const std::string allgemeinerHinweis =
      "Bitte Schreibrechte für den Ordner einrichten oder Orvandel in einen eigenen Ordner wie C:\\Orvandel "
      "verschieben.";
  const std::string schluss = " Der Patcher fordert bewusst keine Administratorrechte an.";
  struct Fall {
    std::string ordner;
    int nummer;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      {"C:\\Program Files\\Orvandel", EACCES,
       "keine Schreibrechte in C:\\Program Files\\Orvandel. " + programmeHinweis + schluss},
      {"D:\\Orvandel", EACCES, "keine Schreibrechte in D:\\Orvandel. " + allgemeinerHinweis + schluss},
      {"/spiele/Orvandel", EROFS, "keine Schreibrechte in /spiele/Orvandel. " + allgemeinerHinweis + schluss},
      {"D:\\Orvandel", ENOSPC,
       "Schreiben in D:\\Orvandel fehlgeschlagen: Staging: write D:\\Orvandel\\.kelvora-x: no space left on "
       "device"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.erwartet);
    const Fehler ursache = systemFehler("write", fall.ordner + "\\.kelvora-x", fall.nummer);
    const Fehler f = schreibFehler(fall.ordner, fehler("Staging: %w", ursache));
    EXPECT_EQ(f.text(), fall.erwartet);
    const bool verweigert = fall.nummer != ENOSPC;
    EXPECT_EQ(ist(f, ErrKeineSchreibrechte), verweigert);
    // Only the plain wording keeps the cause recognisable.
    const SystemFehler* s = finde<SystemFehler>(f);
    EXPECT_EQ(s != nullptr, !verweigert);
    if (s != nullptr) {
      EXPECT_EQ(s->Nummer, ENOSPC);
    }
  }
}

TEST(IstProgrammeOrdner, WholeComponentsInAnyLetterCase) {
  struct Fall {
    std::string pfad;
    bool erwartet;
  };
  const std::vector<Fall> faelle = {
      {"C:\\Program Files (x86)\\Orvandel", true},
      {"D:\\Spiele\\Programme\\Orvandel", true},
      {"c:/PROGRAMME/x", true},
      {"C:\\Program Files\\Orvandel", true},
      {"C:\\PROGRAM FILES\\", true},
      {"/home/spieler//programme//", true},
      {"Programme", true},
      {"C:\\ProgramData\\Orvandel", false},
      {"C:\\Programme alt\\Orvandel", false},
      {"C:\\Programmes\\Orvandel", false},
      {"C:\\Program Files (x86)x\\Orvandel", false},
      {"C:\\ÄProgramme\\Orvandel", false},
      {"C:\\Program\\Files", false},
      {"", false},
      {"\\\\", false},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.pfad);
    EXPECT_EQ(istProgrammeOrdner(fall.pfad), fall.erwartet);
  }
}

}  // namespace
}  // namespace kelvora::kern
