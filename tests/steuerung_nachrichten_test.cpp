// The page protocol's messages: reading a command, the JSON of replies and
// progress records, and how download progress is thinned out.
#include <gtest/gtest.h>

#include <vector>

#include "kelvora/konstanten.hpp"
#include "steuerung/meldungen.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::steuerung {
namespace {

TEST(LiesAnfrage, FieldsKeysAndMalformedMessages) {
  struct Fall {
    std::string_view nachricht;
    std::int64_t id;
    std::string_view befehl;
    std::string_view daten;
    bool fehler;
  };
  const Fall faelle[] = {
      {R"({"id":7,"befehl":"link","daten":{"ziel":"kelvora"}})", 7, "link", R"({"ziel":"kelvora"})", false},
      // Keys in any letter case, unknown keys ignored, the later duplicate wins.
      {R"({"ID":1,"Befehl":"x","BEFEHL":"start","extra":[1,2]})", 1, "start", "", false},
      // "daten" stays raw JSON of any kind: numbers keep their lexeme, escapes are written back.
      {R"({"id":2,"befehl":"b","daten":[1.50,"<a>",null,{"k":true}]})", 2, "b",
       R"([1.50,"\u003ca\u003e",null,{"k":true}])", false},
      {R"({"id":3,"befehl":"b","daten":null})", 3, "b", "null", false},
      {R"({})", 0, "", "", false},
      // Malformed: nothing usable.
      {R"({"id":1,"befehl":"start")", 0, "", "", true},
      {R"(nicht json)", 0, "", "", true},
      {R"([1,2])", 0, "", "", true},
      {R"({"id":1} {"id":2})", 0, "", "", true},
      // A field of the wrong type is an error; what could be read comes with it.
      {R"({"id":"eins","befehl":"start","daten":5})", 0, "start", "5", true},
      {R"({"id":1.5,"befehl":"start"})", 0, "start", "", true},
      {R"({"id":4,"befehl":42})", 4, "", "", true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.nachricht);
    auto [a, fehler] = LiesAnfrage(f.nachricht);
    EXPECT_EQ(static_cast<bool>(fehler), f.fehler) << fehler.text();
    EXPECT_EQ(a.ID, f.id);
    EXPECT_EQ(a.Befehl, f.befehl);
    EXPECT_EQ(a.Daten, f.daten);
  }
}

std::string json(const auto& wert) {
  kern::json::Schreiber s;
  schreibeJson(s, wert);
  return s.ergebnis();
}

TEST(Nachrichten, JsonOfRepliesAndProgressLeavesOutWhatIsEmpty) {
  EXPECT_EQ(json(Antwort{.ID = 3, .OK = true, .Daten = R"({"text":"x"})", .Fehler = ""}),
            R"({"id":3,"ok":true,"daten":{"text":"x"}})");
  EXPECT_EQ(json(Antwort{.ID = 4, .OK = false, .Daten = "", .Fehler = "kaputt <b>"}),
            R"({"id":4,"ok":false,"fehler":"kaputt \u003cb\u003e"})");
  EXPECT_EQ(json(Fortschritt{.Text = "Lade r1.zip", .Geladen = 0, .Gesamt = 0}),
            R"({"text":"Lade r1.zip","geladen":0,"gesamt":0})");
  EXPECT_EQ(json(Fortschritt{.Text = "", .Geladen = 5, .Gesamt = 10}), R"({"geladen":5,"gesamt":10})");
  EXPECT_EQ(json(Fortschritt{.Text = "", .Geladen = 5, .Gesamt = 10, .Rate = 2, .Rest = 3}),
            R"({"geladen":5,"gesamt":10,"rate":2,"rest":3})");
  EXPECT_EQ(json(Fortschritt{.Text = "", .Geladen = 5, .Gesamt = 10, .Rate = 0, .Rest = -1}),
            R"({"geladen":5,"gesamt":10,"rate":0})");
}

TEST(Nachrichten, OnlyTheFolderDialogRunsOnTheWindowThread) {
  EXPECT_TRUE(ImOberflaechenThread("ordner_waehlen"));
  for (std::string_view b :
       {"start", "pruefen", "aktualisieren", "link", "abbrechen", "Ordner_waehlen", ""}) {
    EXPECT_FALSE(ImOberflaechenThread(b)) << b;
  }
}

TEST(Nachrichten, TheFixedLinkTargets) {
  EXPECT_EQ(Links.size(), 3u);
  EXPECT_EQ(Links.at("kelvora"), kern::Webseite);
  EXPECT_EQ(Links.at("quelltext"),
            std::string(kern::Webseite) + "patcher/Kelvora-Patcher-1.0.0-quelltext.zip");
  EXPECT_EQ(Links.at("webview2"), kern::WebView2Seite);
}

std::vector<Fortschritt> gesendet(const std::vector<std::pair<std::int64_t, std::int64_t>>& berichte) {
  std::vector<Fortschritt> aus;
  auto melde = gedrosseltAn([&](const Fortschritt& f) { aus.push_back(f); });
  for (auto [geladen, gesamt] : berichte) melde(geladen, gesamt);
  return aus;
}

TEST(Fortschritt, OneReportPerWholePercentPlusTheFirstAndTheFinal) {
  // 1000 bytes one at a time: 0 % (the first report, 1 byte) up to 100 %.
  std::vector<std::pair<std::int64_t, std::int64_t>> byteweise;
  for (std::int64_t i = 1; i <= 1000; ++i) byteweise.emplace_back(i, 1000);
  auto aus = gesendet(byteweise);
  ASSERT_EQ(aus.size(), 101u);
  EXPECT_EQ(aus.front().Geladen, 1);
  for (std::size_t p = 1; p < 100; ++p) EXPECT_EQ(aus[p].Geladen, static_cast<std::int64_t>(p * 10));
  EXPECT_EQ(aus.back().Geladen, 1000);
  for (const auto& f : aus) {
    EXPECT_TRUE(f.Text.empty());
    EXPECT_EQ(f.Gesamt, 1000);
  }

  struct Fall {
    const char* was;
    std::vector<std::pair<std::int64_t, std::int64_t>> berichte;
    std::vector<std::int64_t> geladen;
  };
  const Fall faelle[] = {
      {"unknown or zero total is never sent", {{0, 0}, {5, 0}, {5, -1}, {10, 100}}, {10}},
      {"the final report goes out even in the same percent",
       {{995, 1000}, {999, 1000}, {1000, 1000}},
       {995, 1000}},
      {"a repeated final report goes out again", {{1000, 1000}, {1000, 1000}}, {1000, 1000}},
      {"big steps each go out", {{0, 3}, {1, 3}, {2, 3}, {3, 3}}, {0, 1, 2, 3}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    std::vector<std::int64_t> geladen;
    for (const auto& r : gesendet(f.berichte)) geladen.push_back(r.Geladen);
    EXPECT_EQ(geladen, f.geladen);
  }
}

// The page learns the rate and the time left from the reports it gets, but
// they are measured from every report of the core in between.
TEST(Fortschritt, ReportsCarryTheRateAndTheTimeLeftOnceKnown) {
  using namespace std::chrono_literals;
  auto jetzt = std::chrono::steady_clock::time_point{} + 1h;
  std::vector<Fortschritt> aus;
  auto melde = gedrosseltAn([&](const Fortschritt& f) { aus.push_back(f); }, [&] { return jetzt; });
  // 100 KB per second in steps of a tenth of a second, 1 MB in all.
  const std::int64_t gesamt = 1'024'000;
  for (std::int64_t geladen = 0; geladen <= gesamt; geladen += 10'240) {
    melde(geladen, gesamt);
    jetzt += 100ms;
  }
  ASSERT_EQ(aus.size(), 101u);
  // Too early to tell for the first half second.
  EXPECT_EQ(aus[0].Rate, -1);
  EXPECT_EQ(aus[0].Rest, -1);
  EXPECT_EQ(aus[4].Rate, -1);
  EXPECT_EQ(aus[5].Rate, 102'400);
  EXPECT_EQ(aus[5].Rest, 10);  // 9.5 s, rounded up
  EXPECT_EQ(aus[50].Rest, 5);
  EXPECT_EQ(aus.back().Rate, 102'400);
  EXPECT_EQ(aus.back().Rest, 0);
}

TEST(Fortschritt, EachRunCountsFromTheStartAndNothingGoesWithoutASink) {
  std::vector<Fortschritt> aus;
  Senke senke = [&](const Fortschritt& f) { aus.push_back(f); };
  auto erster = gedrosseltAn(senke);
  erster(50, 100);
  auto zweiter = gedrosseltAn(senke);
  zweiter(50, 100);  // a new run sends its first report, whatever the last run sent
  EXPECT_EQ(aus.size(), 2u);

  gedrosseltAn(nullptr)(1, 1);
  meldungAn(nullptr)("still");
  meldungAn(senke)("Lade r1.zip (10 Bytes).");
  ASSERT_EQ(aus.size(), 3u);
  EXPECT_EQ(aus.back().Text, "Lade r1.zip (10 Bytes).");
  EXPECT_EQ(aus.back().Geladen, 0);
  EXPECT_EQ(aus.back().Gesamt, 0);
}

}  // namespace
}  // namespace kelvora::steuerung
