#include "kern/einstellungen/konfig.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hilfe/kindprozess.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/einstellungen/konfigsperre.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {
namespace {

namespace fs = std::filesystem;
using test::leseDatei;
using test::schreibeDatei;
using test::TempOrdner;

constexpr std::string_view idA = "0123456789abcdef";
constexpr std::string_view idB = "fedcba9876543210";
constexpr std::string_view idC = "00000000000000ff";

std::set<std::string> namenIn(const fs::path& ordner) {
  std::set<std::string> namen;
  for (const auto& e : fs::directory_iterator(ordner)) namen.insert(e.path().filename().string());
  return namen;
}

class KonfigTest : public ::testing::Test {
 protected:
  TempOrdner tmp;
  fs::path ordner = tmp / "KelvoraGermany";
  std::string pfad = (ordner / "patcher.json").string();
  // The settings lock's file, which stays beside the settings.
  const std::string sperrdatei = "patcher.json.sperre";

  std::string markierung(std::string_view id) const {
    return "patcher.json.hauptschluessel-gesperrt-" + std::string(id);
  }
  void legeMarkierungAn(std::string_view id) const {
    fs::create_directories(ordner);
    schreibeDatei(ordner / markierung(id), "");
  }
  Konfig lade() const {
    Resultat<Konfig> k = LadeKonfig(pfad);
    EXPECT_TRUE(k) << k.error().text();
    return k ? *k : Konfig{};
  }
};

TEST_F(KonfigTest, FirstSaveCreatesFolderMarkersAndFile) {
  EXPECT_EQ(lade(), Konfig{});
  EXPECT_FALSE(fs::exists(ordner));

  Konfig k;
  k.Ordner = "C:\\Spiele\\Orvandel <Zan5> & mehr";
  k.Installiert = "2026-12-01";
  k.InstOrdner = "C:\\Spiele\\Orvandel <Zan5> & mehr";
  k.GesperrteHaupt = {std::string(idB), std::string(idA)};
  const Konfig vorher = k;
  ASSERT_TRUE(k.Speichere(pfad));
  EXPECT_EQ(k, vorher);

  EXPECT_EQ(leseDatei(pfad),
            "{\n"
            "  \"ordner\": \"C:\\\\Spiele\\\\Orvandel \\u003cZan5\\u003e \\u0026 mehr\",\n"
            "  \"installiert\": \"2026-12-01\",\n"
            "  \"installiert_ordner\": \"C:\\\\Spiele\\\\Orvandel \\u003cZan5\\u003e \\u0026 mehr\",\n"
            "  \"gesperrte_hauptschluessel\": [\n"
            "    \"0123456789abcdef\",\n"
            "    \"fedcba9876543210\"\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(namenIn(ordner),
            (std::set<std::string>{"patcher.json", sperrdatei, markierung(idA), markierung(idB)}));
  EXPECT_EQ(fs::file_size(ordner / markierung(idA)), 0u);

  Konfig erwartet = k;
  erwartet.GesperrteHaupt = {std::string(idA), std::string(idB)};
  // A Windows path is a relative one here: it reads back against the working directory.
  erwartet.Ordner = erwartet.InstOrdner = *absolut(k.Ordner);
  EXPECT_EQ(lade(), erwartet);
}

TEST_F(KonfigTest, EmptySettingsHoldOnlyTheFolder) {
  ASSERT_TRUE(Konfig{}.Speichere(pfad));
  EXPECT_EQ(leseDatei(pfad), "{\n  \"ordner\": \"\"\n}\n");
  Konfig k;
  k.Ordner = "/home/spieler/Orvandel";
  k.InstOrdner = "/home/spieler/Orvandel";  // without a release nothing belongs to it, but it is kept
  ASSERT_TRUE(k.Speichere(pfad));
  EXPECT_EQ(leseDatei(pfad),
            "{\n  \"ordner\": \"/home/spieler/Orvandel\",\n  \"installiert_ordner\": "
            "\"/home/spieler/Orvandel\"\n}\n");
}

TEST_F(KonfigTest, ADamagedFileReadsAsEmptyAndTheMarkersStay) {
  const std::vector<std::string> inhalte = {
      "{\"ordner\": \"/spiel\", \"gesperrte_hauptschluessel\": [\"" + std::string(idB) + "\"",  // truncated
      "[\"/spiel\"]",
      "{\"ordner\": \"/spiel\"} {}",
      "",
      "\xff\xfe{",
      // Nested far deeper than any reader should follow.
      std::string(400000, '[') + std::string(400000, ']'),
      // Valid, but larger than any settings file the patcher writes.
      "{\"ordner\": \"/spiel\"}" + std::string(1 << 20, ' '),
  };
  for (const std::string& inhalt : inhalte) {
    SCOPED_TRACE(inhalt.substr(0, 80));
    fs::remove_all(ordner);
    legeMarkierungAn(idA);
    schreibeDatei(pfad, inhalt);
    Konfig erwartet;
    erwartet.GesperrteHaupt = {std::string(idA)};
    EXPECT_EQ(lade(), erwartet);

    // The next save replaces the damage with a clean file that lists the marked ID.
    Konfig neu;
    neu.Ordner = "/spiel";
    ASSERT_TRUE(neu.Speichere(pfad));
    EXPECT_EQ(leseDatei(pfad), "{\n  \"ordner\": \"/spiel\",\n  \"gesperrte_hauptschluessel\": [\n    \"" +
                                   std::string(idA) + "\"\n  ]\n}\n");
  }
}

TEST_F(KonfigTest, ReadingIsLenient) {
  fs::create_directories(ordner);
  schreibeDatei(pfad,
                "{\"ORDNER\": \"/alt\", \"Ordner\": \"/neu\", \"unbekannt\": [1, {}], \"Installiert\": null, "
                "\"installiert_ORDNER\": \"/neu\", \"gesperrte_hauptschluessel\": [\"" +
                    std::string(idB) + "\", \"" + std::string(idA) + "\", \"" + std::string(idB) +
                    "\", \"0123456789ABCDEF\", \"zu kurz\", \"" + std::string(idA) + "0\", null]}");
  Konfig erwartet;
  erwartet.Ordner = "/neu";
  erwartet.InstOrdner = "/neu";
  erwartet.GesperrteHaupt = {std::string(idA), std::string(idB)};
  EXPECT_EQ(lade(), erwartet);
}

TEST_F(KonfigTest, FileAndMarkersComplementEachOther) {
  fs::create_directories(ordner);
  // idA only in the file, idB only as a marker.
  schreibeDatei(pfad,
                "{\"ordner\": \"/spiel\", \"gesperrte_hauptschluessel\": [\"" + std::string(idA) + "\"]}");
  legeMarkierungAn(idB);
  const Konfig k = lade();
  EXPECT_EQ(k.GesperrteHaupt, (std::vector<std::string>{std::string(idA), std::string(idB)}));
  EXPECT_TRUE(k.HauptGesperrt(idA));
  EXPECT_TRUE(k.HauptGesperrt(idB));
  EXPECT_FALSE(k.HauptGesperrt(idC));
  EXPECT_FALSE(k.HauptGesperrt("0123456789ABCDEF"));

  ASSERT_TRUE(k.Speichere(pfad));
  EXPECT_TRUE(fs::exists(ordner / markierung(idA)));
  EXPECT_NE(leseDatei(pfad).find(std::string(idB)), std::string::npos);
}

TEST_F(KonfigTest, OnlyMatchingMarkersCount) {
  const std::vector<std::string> fremde = {
      "patcher.json.hauptschluessel-gesperrt-0123456789ABCDEF",   // upper case
      "patcher.json.hauptschluessel-gesperrt-0123456789abcde",    // 15 digits
      "patcher.json.hauptschluessel-gesperrt-0123456789abcdef0",  // 17 digits
      "andere.json.hauptschluessel-gesperrt-fedcba9876543210",    // another settings file
      "xpatcher.json.hauptschluessel-gesperrt-fedcba9876543210", "patcher.json.hauptschluessel-gesperrt-",
      "patcher.json.hauptschluessel-gesperrt-0123456789abcdeg",
  };
  fs::create_directories(ordner);
  for (const std::string& name : fremde) schreibeDatei(ordner / name, "");
  // Only the name counts: a folder with a marker's name blocks as well.
  fs::create_directory(ordner / markierung(idC));
  EXPECT_EQ(lade().GesperrteHaupt, std::vector<std::string>{std::string(idC)});
}

TEST_F(KonfigTest, SavingKeepsBlockedIDsTheRecordLacks) {
  ASSERT_TRUE(SperreHauptschluessel(pfad, idA));
  Konfig alt;  // read before the block, saved after it
  alt.Ordner = "/spiel";
  ASSERT_TRUE(alt.Speichere(pfad));
  EXPECT_EQ(lade().GesperrteHaupt, std::vector<std::string>{std::string(idA)});

  // Even with the file gone the marker keeps the block.
  fs::remove(pfad);
  ASSERT_TRUE(alt.Speichere(pfad));
  EXPECT_EQ(lade().GesperrteHaupt, std::vector<std::string>{std::string(idA)});
}

TEST_F(KonfigTest, RememberedTimesKeepTheNewest) {
  const std::string a = "https://kelvora.example/manifest.json";
  const std::string b = "file:///srv/release/manifest.json";
  Konfig k;
  EXPECT_TRUE(k.MerkeStand(a, "2026-12-01T10:00:00Z", ""));
  EXPECT_FALSE(k.MerkeStand(a, "2026-11-01T10:00:00Z", ""));       // older: ignored
  EXPECT_FALSE(k.MerkeStand(a, "2026-12-01T11:30:00+02:00", ""));  // 09:30 UTC, older: ignored
  EXPECT_FALSE(k.MerkeStand(a, "2026-12-01T11:00:00+01:00", ""));  // the same moment: kept as it was
  EXPECT_FALSE(k.MerkeStand(b, "kein Datum", ""));                 // invalid: ignored
  EXPECT_TRUE(k.MerkeStand(b, "2026-12-02T00:00:00.5Z", ""));
  EXPECT_EQ(k.StandVon(a), "2026-12-01T10:00:00Z");
  EXPECT_EQ(k.StandVon(b), "2026-12-02T00:00:00.5Z");
  EXPECT_EQ(k.StandVon("https://anders.example/manifest.json"), "");
  ASSERT_TRUE(k.Speichere(pfad));
  EXPECT_EQ(leseDatei(pfad),
            "{\n"
            "  \"ordner\": \"\",\n"
            "  \"manifest_staende\": {\n"
            "    \"file:///srv/release/manifest.json\": \"2026-12-02T00:00:00.5Z\",\n"
            "    \"https://kelvora.example/manifest.json\": \"2026-12-01T10:00:00Z\"\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(lade(), k);

  // A record read before a newer release was remembered does not take it back
  // when saved, and a later time in the record wins over the disk.
  Konfig alt;
  alt.Ordner = "/spiel";
  alt.MerkeStand(a, "2026-06-01T00:00:00Z", "");
  alt.MerkeStand(b, "2027-01-01T00:00:00Z", "");
  ASSERT_TRUE(alt.Speichere(pfad));
  const Konfig geladen = lade();
  EXPECT_EQ(geladen.Ordner, "/spiel");
  EXPECT_EQ(geladen.StandVon(a), "2026-12-01T10:00:00Z");
  EXPECT_EQ(geladen.StandVon(b), "2027-01-01T00:00:00Z");
}

TEST_F(KonfigTest, RememberedTimesAreRead) {
  using Staende = std::map<std::string, ManifestStand>;
  const std::string a(idA), b(idB);
  struct {
    std::string inhalt;
    Staende staende;
    std::string ordner;
  } const faelle[] = {
      // Invalid times and nulls are dropped; the rest of the file counts.
      {R"({"ordner": "/o", "Manifest_Staende": {"x": "2026-01-01T00:00:00Z", "y": "gestern", "z": null}})",
       {{"x", {"2026-01-01T00:00:00Z", ""}}},
       "/o"},
      // A later member of the same name is read after the earlier one; the later time stays.
      {R"({"manifest_staende": {"x": "2026-05-01T00:00:00Z"}, "MANIFEST_STAENDE": {"x": "2026-01-01T00:00:00Z"}})",
       {{"x", {"2026-05-01T00:00:00Z", ""}}},
       ""},
      // Entries of the wrong type are dropped one by one, a member that is no
      // object whole; the folder and the other times stay.
      {R"({"ordner": "/o", "manifest_staende": ["x"]})", {}, "/o"},
      {R"({"ordner": "/o", "manifest_staende": {"file:///x": 5}})", {}, "/o"},
      {R"({"ordner": "/o", "manifest_staende": {"a": 5, "b": "2026-02-01T00:00:00Z", "c": {}, "d": true}})",
       {{"b", {"2026-02-01T00:00:00Z", ""}}},
       "/o"},
      // The key that vouched for a time; an ID that is none, or that names no
      // remembered time, is dropped alone.
      {R"({"manifest_staende": {"x": "2026-03-01T00:00:00Z", "y": "2026-03-02T00:00:00Z"},
           "manifest_staende_schluessel": {"x": ")" +
           a + R"(", "y": "KEIN-SCHLUESSEL", "z": ")" + b + R"("}})",
       {{"x", {"2026-03-01T00:00:00Z", a}}, {"y", {"2026-03-02T00:00:00Z", ""}}},
       ""},
      {R"({"manifest_staende": {"x": "2026-03-01T00:00:00Z"}, "manifest_staende_schluessel": ["x"]})",
       {{"x", {"2026-03-01T00:00:00Z", ""}}},
       ""},
      // With a main key blocked, its times and those that name no key no longer count.
      {R"({"gesperrte_hauptschluessel": [")" + a +
           R"("], "manifest_staende": {"haupt": "2099-01-01T00:00:00Z", "alt": "2099-01-01T00:00:00Z",
           "reserve": "2026-12-01T00:00:00Z"}, "manifest_staende_schluessel": {"haupt": ")" +
           a + R"(", "reserve": ")" + b + R"("}})",
       {{"reserve", {"2026-12-01T00:00:00Z", b}}},
       ""},
  };
  fs::create_directories(ordner);
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.inhalt);
    schreibeDatei(pfad, f.inhalt);
    const Konfig k = lade();
    EXPECT_EQ(k.ManifestStaende, f.staende);
    EXPECT_EQ(k.Ordner, f.ordner);
  }
}

TEST_F(KonfigTest, BlockingTheMainKey) {
  for (std::string_view falsch : {"0123456789ABCDEF", "0123456789abcde", "", "0123456789abcdef\n"}) {
    SCOPED_TRACE(falsch);
    const Status st = SperreHauptschluessel(pfad, falsch);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), "interner Fehler: ungültige Schlüssel-ID " + std::string(falsch));
    EXPECT_FALSE(fs::exists(ordner));
  }

  ASSERT_TRUE(SperreHauptschluessel(pfad, idB));
  ASSERT_TRUE(SperreHauptschluessel(pfad, idB));
  EXPECT_EQ(lade().GesperrteHaupt, std::vector<std::string>{std::string(idB)});
  EXPECT_EQ(namenIn(ordner), (std::set<std::string>{"patcher.json", sperrdatei, markierung(idB)}));
  EXPECT_EQ(leseDatei(pfad), "{\n  \"ordner\": \"\",\n  \"gesperrte_hauptschluessel\": [\n    \"" +
                                 std::string(idB) + "\"\n  ]\n}\n");
}

// Blocking a main key forgets the times it vouched for and those that name
// no key; a record read before the block and saved after it (by another
// process) does not bring them back. Older patchers keep reading the times.
TEST_F(KonfigTest, BlockedKeyVouchesForNoTimesAnyMore) {
  const std::string haupt = "https://kelvora.example/manifest.json";
  const std::string alt = "file:///srv/alt/manifest.json";
  const std::string reserve = "file:///srv/reserve/manifest.json";
  Konfig k;
  k.Ordner = "/spiel";
  k.MerkeStand(haupt, "2099-01-01T00:00:00Z", std::string(idA));
  k.MerkeStand(alt, "2026-12-01T00:00:00Z", "");
  k.MerkeStand(reserve, "2026-11-01T00:00:00Z", std::string(idB));
  ASSERT_TRUE(k.Speichere(pfad));
  EXPECT_EQ(leseDatei(pfad),
            "{\n"
            "  \"ordner\": \"/spiel\",\n"
            "  \"manifest_staende\": {\n"
            "    \"file:///srv/alt/manifest.json\": \"2026-12-01T00:00:00Z\",\n"
            "    \"file:///srv/reserve/manifest.json\": \"2026-11-01T00:00:00Z\",\n"
            "    \"https://kelvora.example/manifest.json\": \"2099-01-01T00:00:00Z\"\n"
            "  },\n"
            "  \"manifest_staende_schluessel\": {\n"
            "    \"file:///srv/reserve/manifest.json\": \"" +
                std::string(idB) +
                "\",\n"
                "    \"https://kelvora.example/manifest.json\": \"" +
                std::string(idA) + "\"\n  }\n}\n");

  ASSERT_TRUE(SperreHauptschluessel(pfad, idA));
  const std::map<std::string, ManifestStand> uebrig = {{reserve, {"2026-11-01T00:00:00Z", std::string(idB)}}};
  Konfig gesperrt = lade();
  EXPECT_EQ(gesperrt.ManifestStaende, uebrig);
  EXPECT_EQ(gesperrt.Ordner, "/spiel");
  EXPECT_EQ(gesperrt.StandVon(haupt), "");

  // The record read before the block, saved after it.
  ASSERT_TRUE(k.Speichere(pfad));
  EXPECT_EQ(lade().ManifestStaende, uebrig);
  // In memory too the blocked key's time no longer counts, and a later time
  // of any age takes its place.
  k.GesperrteHaupt = {std::string(idA)};
  EXPECT_EQ(k.StandVon(haupt), "");
  EXPECT_TRUE(k.MerkeStand(haupt, "2026-12-10T00:00:00Z", std::string(idB)));
  EXPECT_EQ(k.StandVon(haupt), "2026-12-10T00:00:00Z");

  // Times vouched for since stay through a second block of the same key.
  gesperrt.MerkeStand(haupt, "2026-12-10T00:00:00Z", std::string(idB));
  ASSERT_TRUE(gesperrt.Speichere(pfad));
  ASSERT_TRUE(SperreHauptschluessel(pfad, idA));
  EXPECT_EQ(lade().StandVon(haupt), "2026-12-10T00:00:00Z");
}

// A folder remembered as a relative path reads back absolute, and the release
// recorded for it still belongs to it.
TEST_F(KonfigTest, ARelativeFolderBecomesAbsolute) {
  fs::create_directories(ordner);
  schreibeDatei(pfad, R"({"ordner": "c6", "installiert": "2026.12", "installiert_ordner": "c6"})");
  const Konfig k = lade();
  EXPECT_EQ(k.Ordner, (fs::current_path() / "c6").string());
  EXPECT_EQ(k.InstalliertIn(k.Ordner), "2026.12");
}

TEST_F(KonfigTest, FolderAndFileArePrivate) {
  ASSERT_TRUE(SperreHauptschluessel(pfad, idA));
  EXPECT_EQ(fs::status(ordner).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(pfad).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(KonfigTest, AFailedWriteLeavesTheOldFile) {
  Konfig alt;
  alt.Ordner = "/alt";
  ASSERT_TRUE(alt.Speichere(pfad));
  const std::string vorher = leseDatei(pfad);

  // A file size limit makes the write itself fail, in a child so the limit stays there.
  test::Kind kind([&]() -> std::string {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit grenze{8, 8};
    if (setrlimit(RLIMIT_FSIZE, &grenze) != 0) return "setrlimit failed";
    Konfig neu;
    neu.Ordner = "/ein/viel/laengerer/Ordner";
    const Status st = neu.Speichere(pfad);
    return st ? "gespeichert" : st.error().text();
  });
  const std::string antwort = kind.antwort();
  EXPECT_TRUE(antwort.starts_with("write " + ordner.string() + "/.patcher-")) << antwort;
  EXPECT_TRUE(antwort.ends_with(".json: file too large")) << antwort;
  EXPECT_EQ(leseDatei(pfad), vorher);
  EXPECT_EQ(namenIn(ordner), (std::set<std::string>{"patcher.json", sperrdatei}));
}

// A save killed after creating its temporary file leaves it behind; the next
// save sweeps such leftovers. A young one may be another process's save in
// progress and stays, as does everything that is not exactly such a file.
TEST_F(KonfigTest, SavingClearsLeftoverTemporaryFiles) {
  fs::create_directories(ordner);
  const auto alt = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {".patcher-123.json", ".patcher-12x.json", ".patcher-.json", "x.patcher-1.json",
                           ".patcher-7.json.bak"}) {
    schreibeDatei(ordner / name, "{");
    fs::last_write_time(ordner / name, alt);
  }
  fs::create_directory(ordner / ".patcher-9.json");
  fs::last_write_time(ordner / ".patcher-9.json", alt);
  schreibeDatei(ordner / ".patcher-456.json", "{");

  Konfig k;
  k.Ordner = "/spiel";
  ASSERT_TRUE(k.Speichere(pfad));
  EXPECT_EQ(namenIn(ordner), (std::set<std::string>{"patcher.json", sperrdatei, ".patcher-456.json",
                                                    ".patcher-12x.json", ".patcher-.json", "x.patcher-1.json",
                                                    ".patcher-7.json.bak", ".patcher-9.json"}));
}

// Root ignores file modes; the refusals are shown as an unprivileged user.
TEST_F(KonfigTest, WithoutWriteAccessEverythingStaysAsItWas) {
  Konfig alt;
  alt.Ordner = "/alt";
  ASSERT_TRUE(alt.Speichere(pfad));
  const std::string vorher = leseDatei(pfad);
  const auto lesbar = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(tmp.pfad(), lesbar);
  fs::permissions(ordner, lesbar);
  fs::permissions(pfad, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

  struct Fall {
    std::string art;
    std::function<Status()> aktion;
    std::string erwartetAnfang;
  };
  const std::vector<Fall> faelle = {
      // No block: the temporary file is the first thing written.
      {"Datei",
       [&] {
         Konfig neu;
         neu.Ordner = "/neu";
         return neu.Speichere(pfad);
       },
       "open " + ordner.string() + "/.patcher-"},
      // A block: its marker comes first, and without it the file is not written.
      {"Markierung", [&] { return SperreHauptschluessel(pfad, idA); },
       "open " + pfad + ".hauptschluessel-gesperrt-" + std::string(idA) + ": permission denied"},
      // The folder cannot be created.
      {"Ordner", [&] { return Konfig{}.Speichere((ordner / "neu" / "patcher.json").string()); },
       "mkdir " + (ordner / "neu").string() + ": permission denied"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.art);
    auto antwort = test::alsUnprivilegiert([&]() -> std::string {
      const Status st = fall.aktion();
      return st ? "gespeichert" : format("%t|%s", istZugriffVerweigert(st.error()), st.error().text());
    });
    ASSERT_TRUE(antwort) << "cannot switch to an unprivileged user (the tests run as root): "
                         << antwort.error();
    EXPECT_TRUE(antwort->starts_with("true|" + fall.erwartetAnfang)) << *antwort;
    EXPECT_TRUE(antwort->ends_with(": permission denied")) << *antwort;
    EXPECT_EQ(leseDatei(pfad), vorher);
    EXPECT_EQ(namenIn(ordner), (std::set<std::string>{"patcher.json", sperrdatei}));
  }
}

TEST_F(KonfigTest, UnreadableSettingsAreAnError) {
  fs::create_directories(pfad);  // a folder where the file should be
  Resultat<Konfig> k = LadeKonfig(pfad);
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().text(), "read " + pfad + ": is a directory");
  Konfig neu;
  neu.Ordner = "/spiel";
  EXPECT_FALSE(neu.Speichere(pfad));
  EXPECT_TRUE(fs::is_directory(pfad));
}

TEST(InstalliertIn, OnlyForExactlyTheSameFolderText) {
  Konfig k;
  k.Installiert = "2026-12-01";
  k.InstOrdner = "C:\\Spiele\\Orvandel";
  struct Fall {
    std::string ordner;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      {"C:\\Spiele\\Orvandel", "2026-12-01"},
      {"c:\\spiele\\orvandel", ""},
      {"C:\\Spiele\\Orvandel\\", ""},
      {"C:/Spiele/Orvandel", ""},
      {"D:\\Orvandel", ""},
      {"", ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.ordner);
    EXPECT_EQ(k.InstalliertIn(fall.ordner), fall.erwartet);
  }
}

// The environment is changed only inside this test and put back afterwards.
class StandardKonfigPfadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : namen) {
      const char* wert = std::getenv(name);
      gesichert.emplace_back(wert ? std::optional<std::string>(wert) : std::nullopt);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < namen.size(); ++i) setze(namen[i], gesichert[i]);
  }
  static void setze(const char* name, const std::optional<std::string>& wert) {
    if (wert) {
      setenv(name, wert->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  const std::vector<const char*> namen = {"APPDATA", "XDG_CONFIG_HOME", "HOME"};
  std::vector<std::optional<std::string>> gesichert;
};

TEST_F(StandardKonfigPfadTest, OrderOfTheSources) {
  using O = std::optional<std::string>;
  struct Fall {
    O appdata, xdg, home;
    std::string erwartet;  // empty: an error
  };
  const std::vector<Fall> faelle = {
      {"/daten/roaming", "/xdg", "/home/s", "/daten/roaming/KelvoraGermany/patcher.json"},
      {"", "/xdg/", "/home/s", "/xdg/KelvoraGermany/patcher.json"},
      {std::nullopt, "/xdg", "/home/s", "/xdg/KelvoraGermany/patcher.json"},
      {std::nullopt, "relativ/xdg", "/home/s", "/home/s/.config/KelvoraGermany/patcher.json"},
      {std::nullopt, std::nullopt, "/home/s", "/home/s/.config/KelvoraGermany/patcher.json"},
      {std::nullopt, "", "", ""},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.erwartet);
    setze("APPDATA", fall.appdata);
    setze("XDG_CONFIG_HOME", fall.xdg);
    setze("HOME", fall.home);
    Resultat<std::string> pfad = StandardKonfigPfad();
    if (fall.erwartet.empty()) {
      ASSERT_FALSE(pfad);
      EXPECT_EQ(pfad.error().text(),
                "Anwendungsdatenordner unbekannt: weder APPDATA noch XDG_CONFIG_HOME noch HOME ist gesetzt");
    } else {
      ASSERT_TRUE(pfad) << pfad.error().text();
      EXPECT_EQ(*pfad, fall.erwartet);
    }
  }
}

// One field of the wrong type costs that field only: the remembered times,
// the blocks and the other fields still count, the field is named, and the
// next save writes a clean file without it.
TEST_F(KonfigTest, AWronglyTypedFieldCostsOnlyThatField) {
  const std::string staende =
      "\"manifest_staende\": {\"https://a.example/manifest.json\": \"2026-12-10T10:00:00Z\"}, "
      "\"manifest_staende_schluessel\": {\"https://a.example/manifest.json\": \"" +
      std::string(idC) + "\"}";
  struct Fall {
    std::string feld;
    std::string wert;
  };
  const Fall faelle[] = {
      {"installiert", "5"},
      {"installiert_ordner", "{}"},
      {"ordner", "[1]"},
      {"gesperrte_hauptschluessel", "\"" + std::string(idB) + "\""},
      {"gesperrte_hauptschluessel", "[1]"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.feld + ": " + f.wert);
    fs::remove_all(ordner);
    legeMarkierungAn(idA);
    std::map<std::string, std::string> felder = {
        {"ordner", "\"/spiel\""}, {"installiert", "\"2026.11\""}, {"installiert_ordner", "\"/spiel\""}};
    felder[f.feld] = f.wert;
    std::string text = "{" + staende;
    for (const auto& [name, wert] : felder) text += ", \"" + name + "\": " + wert;
    schreibeDatei(pfad, text + "}");

    std::vector<std::string> ungelesen;
    const Resultat<Konfig> k = LadeKonfig(pfad, &ungelesen);
    ASSERT_TRUE(k) << k.error().text();
    EXPECT_EQ(ungelesen, std::vector<std::string>{f.feld});
    EXPECT_EQ(k->StandVon("https://a.example/manifest.json"), "2026-12-10T10:00:00Z");
    EXPECT_EQ(k->GesperrteHaupt, std::vector<std::string>{std::string(idA)});
    EXPECT_EQ(k->Ordner, f.feld == "ordner" ? "" : "/spiel");
    EXPECT_EQ(k->Installiert, f.feld == "installiert" ? "" : "2026.11");

    // A run's save keeps the times and drops only the field that did not read.
    Konfigaenderung nurOrdner;
    nurOrdner.Ordner = "/spiel";
    ASSERT_TRUE(SpeichereAenderung(pfad, nurOrdner));
    std::vector<std::string> danach;
    EXPECT_EQ(LadeKonfig(pfad, &danach)->StandVon("https://a.example/manifest.json"), "2026-12-10T10:00:00Z");
    EXPECT_TRUE(danach.empty()) << leseDatei(pfad);
  }
}

// A run writes only what it changed, onto the file as it is at its save:
// what another patcher saved meanwhile stays, field by field.
TEST_F(KonfigTest, AChangeKeepsWhatOthersSavedMeanwhile) {
  Konfig start;
  start.Ordner = "/a";
  start.Installiert = "2026.11";
  start.InstOrdner = "/a";
  ASSERT_TRUE(start.Speichere(pfad));

  // Another patcher chooses /b and records a release there.
  Konfigaenderung anderer;
  anderer.Ordner = "/b";
  anderer.Installiert = Konfigaenderung::Installation{"2026.12", "/b"};
  ASSERT_TRUE(SpeichereAenderung(pfad, anderer));

  // This run, begun before, undoes in /a: the record of /b is not its to clear.
  Konfigaenderung rueckgaengig;
  rueckgaengig.VergissInstallationIn = "/a";
  rueckgaengig.ManifestStaende["https://a.example/manifest.json"] = {"2026-12-10T10:00:00Z",
                                                                     std::string(idC)};
  const Resultat<Konfig> geschrieben = SpeichereAenderung(pfad, rueckgaengig);
  ASSERT_TRUE(geschrieben);
  EXPECT_EQ(*geschrieben, lade());
  EXPECT_EQ(geschrieben->Ordner, "/b");
  EXPECT_EQ(geschrieben->InstalliertIn("/b"), "2026.12");
  EXPECT_EQ(geschrieben->StandVon("https://a.example/manifest.json"), "2026-12-10T10:00:00Z");

  // An undo in the folder the release is recorded for clears it.
  rueckgaengig.VergissInstallationIn = "/b";
  EXPECT_EQ(SpeichereAenderung(pfad, rueckgaengig)->Installiert, "");
}

// Two processes that save at the same moments: every address either of them
// remembered is on disk afterwards.
TEST_F(KonfigTest, ConcurrentSavesOfTwoProcessesLoseNothing) {
  constexpr int Runden = 150;
  ASSERT_TRUE(Konfig{}.Speichere(pfad));
  auto speichernd = [this](const std::string& wer) {
    return [this, wer]() -> std::string {
      for (int i = 0; i < Runden; ++i) {
        Konfigaenderung a;
        a.ManifestStaende[format("https://%s%d.example/manifest.json", wer, i)] = {"2026-12-10T10:00:00Z",
                                                                                   ""};
        if (Resultat<Konfig> r = SpeichereAenderung(pfad, a); !r) return r.error().text();
      }
      return "ok";
    };
  };
  test::Kind a(speichernd("a"));
  test::Kind b(speichernd("b"));
  EXPECT_EQ(a.antwort(), "ok");
  EXPECT_EQ(b.antwort(), "ok");
  EXPECT_EQ(lade().ManifestStaende.size(), 2u * Runden);
}

// A save waits for another that holds the lock, up to its limit, and then
// says so.
TEST_F(KonfigTest, AHeldLockIsWaitedForAndThenNamed) {
  ASSERT_TRUE(Konfig{}.Speichere(pfad));
  Resultat<Konfigsperre> gehalten = Konfigsperre::Halte(pfad);
  ASSERT_TRUE(gehalten);
  const Resultat<Konfigsperre> zweite = Konfigsperre::Halte(pfad, std::chrono::milliseconds(50));
  ASSERT_FALSE(zweite);
  EXPECT_EQ(
      zweite.error().text(),
      "die Einstellungsdatei " + pfad +
          " ist seit 50ms von einem anderen Patcher belegt; bitte den anderen Patcher schließen und erneut "
          "versuchen");
  // Released, the next one gets it at once.
  { const Konfigsperre weg = std::move(*gehalten); }
  EXPECT_TRUE(Konfigsperre::Halte(pfad, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace kelvora::kern
