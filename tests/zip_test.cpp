/*
 * Tests EntpackeGeprueft, which takes a ZIP path, a manifest and a client folder. It checks every
 * entry against the manifest and, on success, writes each manifest file as a hidden staged file
 * ".kelvora-neu-<name>-<digits>" with mode 0600, returned as a Gestaged map from name to path. The
 * ZipStaging fixture makes four files of known content with their manifest, builds ZIPs with
 * test::baueZip, alters headers with test::faelsche, and watches file creation and deletion
 * through a hook set by test::greifeEin. Each failure case must leave the folder empty, while the
 * hook shows which staged files were made and removed. pruefeZipName is also tested on its own.
 */
#include "kern/spielordner/zip.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <functional>

#include "hilfe/primitive.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/zip_bau.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/spielordner/zip_name.hpp"

namespace kelvora::kern {
namespace {

using test::Faelschung;
using test::ZipTeil;

// Hex SHA-256 of the whole content, used both for manifest entries and for expected error texts.
std::string sha256(std::string_view inhalt) {
  Sha256 h;
  h.fuettere(inhalt);
  return h.hex();
}

// Manifest entry for a content: its name, its SHA-256 in hex and its size in bytes.
Datei dateiFuer(std::string name, const std::string& inhalt) {
  return {std::move(name), sha256(inhalt), static_cast<std::int64_t>(inhalt.size())};
}

class ZipStaging : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto name : ErlaubteDateien) {
      std::string inhalt;
      // 500 numbered lines make each file several kilobytes long, well above the 1000-byte file
      // size limit used in the write-limit test.
      for (int i = 0; i < 500; ++i) inhalt += std::string(name) + " Zeile " + std::to_string(i) + "\n";
      inhalte[std::string(name)] = inhalt;
      m.Files.push_back(dateiFuer(std::string(name), inhalt));
    }
    // Record every file the run creates and the size of every file it deletes.
    test::greifeEin([this](int, std::string_view art, const std::string& pfad) {
      if (art == "anlegen") angelegt.push_back(pfad);
      if (art == "entfernen") {
        struct stat st {};
        // Only staged copies of ovhost.txt are measured, when the hook sees their deletion, so
        // groessteGeloeschte is the largest size one of them reached.
        bool host = std::filesystem::path(pfad).filename().string().starts_with(".kelvora-neu-ovhost.txt-");
        if (host && ::lstat(pfad.c_str(), &st) == 0) {
          groessteGeloeschte = std::max<std::int64_t>(groessteGeloeschte, st.st_size);
        }
        geloescht.push_back(pfad);
      }
      // A nonzero fehlschlagBeiAnlegen, such as EACCES, is handed back for every creation, and the
      // tests expect EntpackeGeprueft to report it as a write error. Every other operation gets 0.
      return fehlschlagBeiAnlegen && art == "anlegen" ? fehlschlagBeiAnlegen : 0;
    });
  }

  // The four manifest files, in manifest order, the second one stored.
  std::vector<ZipTeil> alle() const {
    std::vector<ZipTeil> teile;
    for (const auto& d : m.Files) teile.push_back({d.Name, inhalte.at(d.Name)});
    // Entry 1 is stored uncompressed, so every ZIP mixes a stored entry with entries of the
    // default method.
    teile[1].methode = ZIP_CM_STORE;
    return teile;
  }

  // Each call reads the current zip file with the current manifest m, so a test may change m or
  // rebuild the ZIP between calls.
  Resultat<Gestaged> entpacke() { return EntpackeGeprueft(zip.string(), m, ordner.pfad().string()); }

  std::vector<std::string> inhaltDesOrdners() const {
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(ordner.pfad()))
      namen.push_back(e.path().filename());
    return namen;
  }

  // Matches on the filename prefix of every path ever created. angelegt keeps paths even after
  // their files are deleted.
  bool angelegtFuer(std::string_view name) const {
    std::string praefix = ".kelvora-neu-" + std::string(name) + "-";
    return std::ranges::any_of(angelegt, [&](const std::string& p) {
      return std::filesystem::path(p).filename().string().starts_with(praefix);
    });
  }

  test::PrimitivWache wache;
  test::TempOrdner ordner;
  // The ZIP lives in a folder of its own, so ordner holds only staged files and its emptiness can
  // be checked.
  test::TempOrdner ablage;
  std::filesystem::path zip = ablage / "paket.zip";
  Manifest m;
  std::map<std::string, std::string> inhalte;
  std::vector<std::string> angelegt;
  std::vector<std::string> geloescht;
  // Largest staged ovhost.txt seen at its deletion.
  std::int64_t groessteGeloeschte = 0;
  // Error number the hook returns for creations, where 0 lets them go ahead.
  int fehlschlagBeiAnlegen = 0;
};

TEST_F(ZipStaging, StagesEveryManifestFileVerifiedBesideTheClientFiles) {
  auto teile = alle();
  // An extra manifest.json among the files is accepted, but it is neither staged nor part of the
  // result.
  teile.insert(teile.begin() + 2, ZipTeil{"manifest.json", "{\"schema\":1}"});
  test::baueZip(zip, teile);

  auto g = entpacke();
  ASSERT_TRUE(g.has_value()) << g.error().text();
  ASSERT_EQ(g->size(), 4u);
  for (const auto& d : m.Files) {
    SCOPED_TRACE(d.Name);
    std::filesystem::path pfad = g->at(d.Name);
    EXPECT_EQ(pfad.parent_path(), ordner.pfad());
    std::string name = pfad.filename();
    std::string praefix = ".kelvora-neu-" + d.Name + "-";
    ASSERT_TRUE(name.starts_with(praefix));
    // The part after the prefix must be a non-empty run of decimal digits.
    std::string ziffern = name.substr(praefix.size());
    EXPECT_FALSE(ziffern.empty());
    EXPECT_TRUE(std::ranges::all_of(ziffern, [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_EQ(test::leseDatei(pfad), inhalte.at(d.Name));
    struct stat st {};
    ASSERT_EQ(::stat(pfad.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(angelegtFuer("manifest.json"));
  EXPECT_EQ(inhaltDesOrdners().size(), 4u);

  // Entferne deletes every staged file, leaving the folder empty.
  g->Entferne();
  EXPECT_TRUE(inhaltDesOrdners().empty());
}

// Each case builds a ZIP whose third entry is bad, after two good ones.
struct Fall {
  std::string was;
  std::function<void(std::vector<ZipTeil>&)> aendere;
  std::string meldung;
  // The bad entry must be refused before a staged file is made for it.
  std::string nieAngelegt;
  // Optional header change applied by test::faelsche after the ZIP is built, to the entry at index
  // gefaelscht (2 is the third entry).
  std::optional<Faelschung> faelschung = std::nullopt;
  std::size_t gefaelscht = 2;
};

TEST_F(ZipStaging, RefusesEveryBadEntryAndLeavesNoStagedFile) {
  // Returns a change that replaces the third part, which in alle() is ovhost.txt.
  auto ersetzeDritten = [](ZipTeil teil) { return [teil](std::vector<ZipTeil>& t) { t[2] = teil; }; };
  auto unveraendert = [](std::vector<ZipTeil>&) {};
  const std::string host = "ovhost.txt";
  const std::int64_t hostGroesse = m.Datei(host).first.Size;
  std::string falsch = inhalte.at(host);
  // Changing one byte keeps the size equal to the manifest's, so only the hash comparison can
  // refuse this content.
  falsch[10] = '#';
  const std::vector<Fall> faelle = {
      {"directory entry", ersetzeDritten({"daten/", "", ZIP_CM_STORE, std::nullopt, true}),
       "unerlaubter Pfad \"daten/\" in der ZIP", ""},
      {"leading space", ersetzeDritten({" ovhost.txt", "x"}), "unerlaubter Pfad \" ovhost.txt\" in der ZIP",
       " ovhost.txt"},
      {"trailing space", ersetzeDritten({"ovhost.txt ", "x"}), "unerlaubter Pfad \"ovhost.txt \" in der ZIP",
       "ovhost.txt "},
      {"leading no-break space", ersetzeDritten({"\u00a0ovhost.txt", "x"}),
       "unerlaubter Pfad \"\\u00a0ovhost.txt\" in der ZIP", "\u00a0ovhost.txt"},
      {"trailing ideographic space", ersetzeDritten({"ovhost.txt\u3000", "x"}),
       "unerlaubter Pfad \"ovhost.txt\\u3000\" in der ZIP", "ovhost.txt\u3000"},
      {"leading dot", ersetzeDritten({".ovhost.txt", "x"}), "unerlaubter Pfad \".ovhost.txt\" in der ZIP",
       ".ovhost.txt"},
      {"colon", ersetzeDritten({"ovhost.txt:strom", "x"}), "unerlaubter Pfad \"ovhost.txt:strom\" in der ZIP",
       "ovhost.txt:strom"},
      {"backslash", ersetzeDritten({"a\\ovhost.txt", "x"}), "unerlaubter Pfad \"a\\\\ovhost.txt\" in der ZIP",
       "a\\ovhost.txt"},
      {"empty name", ersetzeDritten({"", "x"}), "unerlaubter Pfad \"\" in der ZIP", ""},
      // The ZIP reader turns a NUL inside a name into a blank, so such a name never matches.
      {"NUL inside the name", unveraendert, "unerwartete Datei \"ovh st.txt\" in der ZIP", "",
       Faelschung{.name = std::string("ovh\0st.txt", 10)}},
      {"second manifest.json",
       [](std::vector<ZipTeil>& t) {
         // The first insert moves the two good files to indices 1 and 2, so manifest.jsoX lands at
         // index 3. It has the same length as manifest.json, and the forgery with gefaelscht 3
         // renames it to that name.
         t.insert(t.begin(), ZipTeil{"manifest.json", "{}"});
         t.insert(t.begin() + 3, ZipTeil{"manifest.jsoX", "{}"});
       },
       "ZIP enthält \"manifest.json\" doppelt", "", Faelschung{.name = "manifest.json"}, 3},
      {"name in other letter case", ersetzeDritten({"Ovhost.txt", inhalte.at(host)}),
       "unerwartete Datei \"Ovhost.txt\" in der ZIP", "Ovhost.txt"},
      {"file outside the manifest", ersetzeDritten({"liesmich.txt", "x"}),
       "unerwartete Datei \"liesmich.txt\" in der ZIP", "liesmich.txt"},
      {"symbolic link",
       ersetzeDritten(
           {host, "ovstr_us.txt", ZIP_CM_STORE, std::pair{ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16}}),
       "ZIP-Eintrag \"ovhost.txt\" ist keine normale Datei", host},
      {"MS-DOS directory bit",
       ersetzeDritten({host, inhalte.at(host), ZIP_CM_DEFLATE, std::pair{ZIP_OPSYS_DOS, 0x10u}}),
       "ZIP-Eintrag \"ovhost.txt\" ist keine normale Datei", host},
      {"bzip2", unveraendert, "ZIP-Eintrag \"ovhost.txt\": Kompressionsverfahren 12 nicht unterstützt", host,
       Faelschung{.methode = 12}},
      {"imploded", unveraendert, "ZIP-Eintrag \"ovhost.txt\": Kompressionsverfahren 6 nicht unterstützt",
       host, Faelschung{.methode = 6}},
      {"encrypted", [](std::vector<ZipTeil>& t) { t[2].verschluesselung = ZIP_EM_TRAD_PKWARE; },
       "ZIP-Eintrag \"ovhost.txt\": Verschlüsselungsverfahren 1 nicht unterstützt", host},
      {"declared size differs", ersetzeDritten({host, "kurz"}),
       "ovhost.txt in der ZIP hat 4 Bytes, Manifest nennt " + std::to_string(hostGroesse), host},
      {"wrong content, right size", ersetzeDritten({host, falsch}),
       "ovhost.txt in der ZIP hat SHA-256 " + sha256(falsch) + ", Manifest nennt " +
           m.Datei(host).first.SHA256,
       ""},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    // Reset for every case, so angelegtFuer sees only this run's creations.
    angelegt.clear();
    auto teile = alle();
    fall.aendere(teile);
    test::baueZip(zip, teile);
    if (fall.faelschung) test::faelsche(zip, fall.gefaelscht, *fall.faelschung);

    auto g = entpacke();
    ASSERT_FALSE(g.has_value());
    EXPECT_EQ(g.error().text(), fall.meldung);
    // An empty folder shows that the two good staged files were removed again after the refusal.
    EXPECT_TRUE(inhaltDesOrdners().empty());
    EXPECT_TRUE(angelegtFuer(m.Files[0].Name) && angelegtFuer(m.Files[1].Name))
        << "the two good entries were staged";
    // An empty nieAngelegt skips this check.
    if (!fall.nieAngelegt.empty()) {
      EXPECT_FALSE(angelegtFuer(fall.nieAngelegt));
    }
  }
}

// White space counts at either end in every script; other characters never do.
TEST(ZipName, RefusesWhiteSpaceAtEitherEndOnly) {
  struct Fall {
    std::string name;
    bool erlaubt;
  };
  // U+200B is not in Unicode's White_Space set and passes, unlike U+0085, U+2028, U+2000, U+200A
  // and U+205F. The last case splits the two bytes of the UTF-8 no-break space, one at each end,
  // and neither byte alone counts as white space.
  const std::vector<Fall> faelle = {
      {"ovhost.txt", true},         {"ovh\u00e9st.txt", true},   {"\u200bovhost.txt", true},
      {"ov host.txt", true},        {"ovhost.txt\u00e9", true},  {"\tovhost.txt", false},
      {"ovhost.txt\n", false},      {"\u0085ovhost.txt", false}, {"ovhost.txt\u2028", false},
      {"\u2000ovhost.txt", false},  {"ovhost.txt\u200a", false}, {"\u205fovhost.txt", false},
      {"\xc2ovhost.txt\xa0", true},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    auto r = pruefeZipName(fall.name);
    EXPECT_EQ(r.has_value(), fall.erlaubt);
    if (!r) {
      // The refused name appears in the message in the form quote gives it.
      EXPECT_EQ(r.error().text(), "unerlaubter Pfad " + quote(fall.name) + " in der ZIP");
    }
  }
}

TEST_F(ZipStaging, WritesAtMostOneByteMoreThanTheManifestSizeWhateverTheHeadersClaim) {
  struct Langfall {
    std::string was;
    std::string daten;
    zip_int32_t methode;
  };
  const std::int64_t soll = 1000;
  // The manifest now expects 1000 zero bytes for ovhost.txt.
  m.Files[2] = dateiFuer("ovhost.txt", std::string(soll, '\0'));
  // 32 << 20 zero bytes are 32 MiB that deflate to a small entry, while the other two cases carry
  // three times the manifest size.
  const std::vector<Langfall> faelle = {
      {"zip bomb", std::string(32 << 20, '\0'), ZIP_CM_DEFLATE},
      {"deflated data longer than its header", std::string(3 * soll, '\0'), ZIP_CM_DEFLATE},
      {"stored data longer than its header", std::string(3 * soll, '\0'), ZIP_CM_STORE},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    groessteGeloeschte = 0;
    auto teile = alle();
    teile[2] = {"ovhost.txt", fall.daten, fall.methode};
    test::baueZip(zip, teile);
    // The size header of entry 2 is forged to 1000 to match the manifest, so only the real length
    // of the data is wrong.
    test::faelsche(zip, 2, {.groesse = static_cast<std::uint32_t>(soll)});

    auto g = entpacke();
    ASSERT_FALSE(g.has_value());
    EXPECT_TRUE(g.error().text().starts_with("ovhost.txt in der ZIP ")) << g.error().text();
    EXPECT_TRUE(angelegtFuer("ovhost.txt"));
    EXPECT_GT(groessteGeloeschte, 0);
    // The staged file must have been written before the refusal, yet may hold at most soll + 1 =
    // 1001 bytes, so data past the manifest size is never written in full.
    EXPECT_LE(groessteGeloeschte, soll + 1);
    EXPECT_TRUE(inhaltDesOrdners().empty());
  }
}

TEST_F(ZipStaging, DamagedDataFailsTheReadersChecksum) {
  auto teile = alle();
  // Stored data is kept as written, so verderbeDaten changes the raw bytes of entry 2.
  teile[2].methode = ZIP_CM_STORE;
  test::baueZip(zip, teile);
  test::verderbeDaten(zip, 2);

  auto g = entpacke();
  ASSERT_FALSE(g.has_value());
  EXPECT_TRUE(g.error().text().starts_with("ovhost.txt in der ZIP fehlerhaft: ")) << g.error().text();
  EXPECT_TRUE(inhaltDesOrdners().empty());
}

TEST_F(ZipStaging, MissingFileIsNamedInManifestOrderAfterTheOthersWereStagedAndDeleted) {
  auto teile = alle();
  // The later index is erased first so that index 1 still names the intended entry, which removes
  // ovrun_us.txt and the fourth file.
  teile.erase(teile.begin() + 3);
  teile.erase(teile.begin() + 1);
  test::baueZip(zip, teile);

  auto g = entpacke();
  ASSERT_FALSE(g.has_value());
  // The first missing file in manifest order is named, after the files that are present have been
  // staged.
  EXPECT_EQ(g.error().text(), "ovrun_us.txt fehlt in der ZIP");
  EXPECT_TRUE(angelegtFuer("ovlex_us.txt") && angelegtFuer("ovhost.txt"));
  // Both staged files are deleted once the missing file is found.
  EXPECT_EQ(geloescht.size(), 2u);
  EXPECT_TRUE(inhaltDesOrdners().empty());
}

TEST_F(ZipStaging, FailedCreationOfAStagedFileIsAWriteError) {
  test::baueZip(zip, alle());
  const std::string ort = ordner.pfad().string();
  // EACCES gives ErrKeineSchreibrechte with its own message. ENOSPC gives the general write error
  // naming the failed open of the first staged file, ovlex_us.txt, which is first in manifest
  // order.
  fehlschlagBeiAnlegen = EACCES;
  auto verweigert = entpacke();
  ASSERT_FALSE(verweigert.has_value());
  EXPECT_TRUE(ist(verweigert.error(), ErrKeineSchreibrechte));
  EXPECT_TRUE(verweigert.error().text().starts_with("keine Schreibrechte in " + ort + ". "));

  fehlschlagBeiAnlegen = ENOSPC;
  auto voll = entpacke();
  ASSERT_FALSE(voll.has_value());
  EXPECT_TRUE(voll.error().text().starts_with("Schreiben in " + ort + " fehlgeschlagen: open " + ort +
                                              "/.kelvora-neu-ovlex_us.txt-"))
      << voll.error().text();
  EXPECT_TRUE(voll.error().text().ends_with(": no space left on device"));
  EXPECT_TRUE(inhaltDesOrdners().empty());
}

// A staged file that cannot be written is a failed write in the client folder,
// not a fault of the ZIP.
TEST_F(ZipStaging, AWriteThatTheSystemRefusesIsAWriteErrorOfTheFolder) {
  test::baueZip(zip, alle());
  rlimit vorher{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &vorher), 0);
  // SIGXFSZ is ignored so that going over the limit makes write fail with an error instead of
  // ending the test process.
  auto signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit klein = vorher;
  klein.rlim_cur = 1000;  // smaller than every manifest file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &klein), 0);
  auto g = entpacke();
  // The limit and the signal are restored before any assertion, so a failing check cannot leave
  // them in place for later tests.
  setrlimit(RLIMIT_FSIZE, &vorher);
  std::signal(SIGXFSZ, signal);

  ASSERT_FALSE(g.has_value());
  const std::string ort = ordner.pfad().string();
  EXPECT_TRUE(g.error().text().starts_with("Schreiben in " + ort + " fehlgeschlagen: write " + ort +
                                           "/.kelvora-neu-ovlex_us.txt-"))
      << g.error().text();
  EXPECT_TRUE(g.error().text().ends_with(": file too large")) << g.error().text();
  EXPECT_TRUE(inhaltDesOrdners().empty());
}

TEST_F(ZipStaging, UnreadableZipIsReportedWithoutTouchingTheFolder) {
  test::schreibeDatei(zip, "kein zip");
  auto g = entpacke();
  ASSERT_FALSE(g.has_value());
  EXPECT_TRUE(g.error().text().starts_with("ZIP nicht lesbar: ")) << g.error().text();
  // No file is created when the archive cannot be opened.
  EXPECT_TRUE(angelegt.empty());
}

}  // namespace
}  // namespace kelvora::kern
