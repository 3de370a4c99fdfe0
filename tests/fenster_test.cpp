// The window's pure parts: its size and place on a screen, the answers the
// page's requests get, which message sources count as the page, the queue to
// the window thread, the command tasks' owner, the content filter's rules,
// and where the folder picker opens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.hpp"
#include "fenster/befehlsaufgaben.hpp"
#include "fenster/bruecke.hpp"
#include "fenster/groesse.hpp"
#include "fenster/seite.hpp"
#include "fenster/startordner.hpp"
#include "fenster/warteschlange.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/json.hpp"

namespace kelvora::fenster {
namespace {

// A scheme the page is not served under on this system.
const std::string fremdesSchema = SeitenSchema == "https" ? "kelvora" : "https";

// Startordner returns the remembered path only while it names an existing directory; an empty
// path, a vanished one or one that now names a file all fall back to the home path given as the
// second argument.
TEST(Startordner, TheRememberedFolderWhileItExistsElseHome) {
  test::TempOrdner t;
  const std::string spiel = (t / "spiel").string();
  const std::string datei = (t / "datei.txt").string();
  // Both paths are created so that the file case differs from the vanished case: the path exists,
  // but it is not a folder.
  std::filesystem::create_directories(spiel);
  test::schreibeDatei(datei, "");
  const std::string heim = (t / "heim").string();
  struct Fall {
    const char* was;
    std::string gemerkt;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {"a remembered folder", spiel, spiel},
      {"nothing remembered", "", heim},
      {"a remembered folder that is gone", (t / "weg").string(), heim},
      {"a file where the folder was", datei, heim},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    EXPECT_EQ(Startordner(f.gemerkt, heim), f.erwartet);
  }
}

// The cases show that the window is 900 by 990 at 96 DPI, scaled by dpi/96, and centred in the
// work area, whose rectangle is left, top, right, bottom. For example, 144 DPI gives 1350 by 1485,
// and x = (2560 - 1350) / 2 = 605, y = (1600 - 1485) / 2 = 57, the half pixel dropped. A work area
// lower than the window caps the height and puts y at its top. An empty or zero-height area leaves
// the size unclamped at 0, 0.
TEST(FensterPlatz, ScaledClampedAndCentred) {
  struct Fall {
    const char* name;
    int dpi;
    Rechteck arbeitsbereich;
    Platz erwartet;
  };
  const Fall faelle[] = {
      {"Full HD bei 96 DPI", 96, {0, 0, 1920, 1040}, {510, 25, 900, 990}},
      {"niedriger Bildschirm begrenzt die Höhe", 96, {0, 0, 1366, 728}, {233, 0, 900, 728}},
      {"144 DPI", 144, {0, 0, 2560, 1600}, {605, 57, 1350, 1485}},
      {"doppelte Skalierung", 192, {0, 0, 3840, 2080}, {1020, 50, 1800, 1980}},
      {"Arbeitsbereich nicht am Ursprung", 96, {100, 50, 2020, 1090}, {610, 75, 900, 990}},
      {"kein Arbeitsbereich", 144, {0, 0, 0, 0}, {0, 0, 1350, 1485}},
      {"Arbeitsbereich ohne Höhe", 96, {0, 0, 1920, 0}, {0, 0, 900, 990}},
      {"DPI 0 zählt als 96", 0, {0, 0, 1920, 1040}, {510, 25, 900, 990}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fensterPlatz(f.dpi, f.arbeitsbereich), f.erwartet);
  }
  // skaliere(n, dpi) is n * dpi / 96 rounded down: 990 * 120 / 96 = 1237.5 gives 1237.
  EXPECT_EQ(skaliere(900, 120), 1125);
  EXPECT_EQ(skaliere(990, 120), 1237);  // rounded down
}

// Only the page's own scheme and host with no explicit port are served. The path is
// percent-decoded, "../" cannot climb above the root, query and fragment are ignored, and the bare
// origin or root gives index.html. Folders, names in another case and absent files give 404.
// Everything else, including data: URLs and the empty string, gives 403.
TEST(Beantworte, OwnPageAndEverythingElse) {
  const std::string host(kern::Seitenhost);
  const std::string wurzel = seitenWurzel();
  const std::string eigen = std::string(SeitenSchema) + "://" + host;
  const assets::Fund index = assets::Datei("index.html");
  const assets::Fund app = assets::Datei("app.js");
  ASSERT_TRUE(index.Gefunden && app.Gefunden);
  struct Fall {
    std::string roh;
    int status;
    std::string_view inhalt;
    // Only the 200 cases compare typ, through dateiKopf, so the 404 and 403 rows can leave it at
    // its default.
    std::string_view typ = "text/plain; charset=utf-8";
  };
  const std::vector<Fall> faelle = {
      {wurzel, 200, index.Inhalt, index.Typ},
      {eigen, 200, index.Inhalt, index.Typ},
      {wurzel + "index.html?x=1#oben", 200, index.Inhalt, index.Typ},
      {wurzel + "../app.js", 200, app.Inhalt, app.Typ},
      {wurzel + "app%2Ejs", 200, app.Inhalt, app.Typ},
      {wurzel + "fonts/OFL.txt", 200, assets::Datei("fonts/OFL.txt").Inhalt, "text/plain; charset=utf-8"},
      {wurzel + "fonts", 404, "Nicht gefunden."},
      {wurzel + "fonts/", 404, "Nicht gefunden."},
      {wurzel + "APP.JS", 404, "Nicht gefunden."},
      {wurzel + "fehlt.png", 404, "Nicht gefunden."},
      {fremdesSchema + "://" + host + "/app.js", 403, "Nicht erlaubt."},
      {eigen + ":443/app.js", 403, "Nicht erlaubt."},
      {std::string(SeitenSchema) + "://andere.localhost/app.js", 403, "Nicht erlaubt."},
      {eigen + ".evil.example/app.js", 403, "Nicht erlaubt."},
      {"https://fonts.example/schrift.woff2", 403, "Nicht erlaubt."},
      {"data:text/html,hallo", 403, "Nicht erlaubt."},
      {"", 403, "Nicht erlaubt."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.roh);
    const SeitenAntwort a = beantworte(f.roh);
    EXPECT_EQ(a.Status, f.status);
    EXPECT_EQ(a.Inhalt, f.inhalt);
    // Served files get the full head that dateiKopf builds; both refusals carry only a plain-text
    // Content-Type.
    switch (f.status) {
      case 200:
        EXPECT_EQ(a.Grund, "OK");
        EXPECT_EQ(a.Kopf, dateiKopf(f.typ));
        break;
      case 404:
        EXPECT_EQ(a.Grund, "Not Found");
        EXPECT_EQ(a.Kopf, "Content-Type: text/plain; charset=utf-8");
        break;
      default:
        EXPECT_EQ(a.Grund, "Forbidden");
        EXPECT_EQ(a.Kopf, "Content-Type: text/plain; charset=utf-8");
    }
  }
}

// The head lines are joined with CRLF and no CRLF follows the last one. The policy allows only the
// page's own origin and no network connections, plugins, base or form targets.
TEST(Beantworte, HeadOfAFile) {
  const SeitenAntwort a = beantworte(seitenWurzel() + "app.js");
  EXPECT_EQ(
      a.Kopf,
      "Content-Type: text/javascript; charset=utf-8\r\n"
      "Cache-Control: no-store\r\n"
      "Content-Security-Policy: default-src 'self'; connect-src 'none'; object-src 'none'; base-uri 'none'; "
      "form-action 'none'\r\n"
      "X-Content-Type-Options: nosniff");
}

// Unlike beantworte, vonEigenerSeite needs a slash after the host, so the bare origin is not
// accepted. A longer host, a port or the other scheme also fail.
TEST(VonEigenerSeite, OnlyThePagesOrigin) {
  const std::string host(kern::Seitenhost);
  const std::string schema(SeitenSchema);
  struct Fall {
    std::string quelle;
    bool erwartet;
  };
  const std::vector<Fall> faelle = {
      {schema + "://" + host + "/index.html", true},
      {schema + "://" + host + "/", true},
      {schema + "://" + host, false},
      {schema + "://" + host + ".evil.example/index.html", false},
      {schema + "://" + host + ":8443/index.html", false},
      {fremdesSchema + "://" + host + "/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.quelle);
    EXPECT_EQ(vonEigenerSeite(f.quelle), f.erwartet);
  }
}

// The new version gets this run's arguments and, once, the switch that has
// it name its version.
TEST(Bruecke, RestartArgumentsKeepTheRunsOwnAndAddTheSwitchOnce) {
  struct Fall {
    const char* was;
    std::vector<std::string> args;
    std::vector<std::string> erwartet;
  };
  // In the third case both spellings of the earlier switch are removed, the separate one and the
  // "=true" form, and one separate switch is put first. All other arguments keep their order.
  const Fall faelle[] = {
      {"no arguments", {}, {"--nach-selbst-update"}},
      {"the run's own options",
       {"--konfig", "/k/patcher.json", "-pruefen"},
       {"--nach-selbst-update", "--konfig", "/k/patcher.json", "-pruefen"}},
      {"after an earlier self-update",
       {"--nach-selbst-update", "-nach-selbst-update=true", "--manifest-url", "https://x/manifest.json"},
       {"--nach-selbst-update", "--manifest-url", "https://x/manifest.json"}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    EXPECT_EQ(NeustartArgumente(f.args), f.erwartet);
  }
}

// A key is 32 lowercase hex characters, differs from call to call and appears in the script given
// to the page.
TEST(Bruecke, OnlyMessagesWithThePagesKey) {
  const std::string schluessel = neuerBrueckenSchluessel();
  EXPECT_EQ(schluessel.size(), 32U);
  EXPECT_EQ(schluessel.find_first_not_of("0123456789abcdef"), std::string::npos) << schluessel;
  EXPECT_NE(neuerBrueckenSchluessel(), schluessel) << "every web view gets a key of its own";
  EXPECT_NE(brueckenSkript("kelvora", schluessel).find(schluessel), std::string::npos);

  struct Fall {
    std::string name;
    std::string nachricht;
    std::string schluessel;
    std::optional<std::string> erwartet;
  };
  const std::string anfrage = R"({"id":1,"befehl":"spielen"})";
  // nachrichtDerSeite yields the text after the key only when the whole key is its prefix. A
  // message that is nothing but the key yields empty text, and an empty key never matches.
  const std::vector<Fall> faelle = {
      {"durch die Brücke", schluessel + anfrage, schluessel, anfrage},
      {"leerer Text durch die Brücke", schluessel, schluessel, ""},
      {"ohne Schlüssel", anfrage, schluessel, std::nullopt},
      {"anderer Schlüssel", neuerBrueckenSchluessel() + anfrage, schluessel, std::nullopt},
      {"Schlüssel nicht vorn", anfrage + schluessel, schluessel, std::nullopt},
      {"gekürzter Schlüssel", schluessel.substr(1) + anfrage, schluessel, std::nullopt},
      {"noch kein Schlüssel", anfrage, "", std::nullopt},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto text = nachrichtDerSeite(f.nachricht, f.schluessel);
    // The result is turned into an optional std::string so that "no message" and "empty text"
    // compare as different values.
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, f.erwartet);
  }
}

// abarbeiten runs only what was queued before it started; a closure queued while it runs waits for
// the next call. Draining an empty queue does nothing.
TEST(Warteschlange, RunsInOrderAndLaterOnesNextTime) {
  Warteschlange w;
  std::vector<int> lauf;
  w.stelle([&] { lauf.push_back(1); });
  w.stelle([&] {
    lauf.push_back(2);
    w.stelle([&] { lauf.push_back(4); });
  });
  w.stelle([&] { lauf.push_back(3); });
  w.abarbeiten();
  EXPECT_EQ(lauf, (std::vector<int>{1, 2, 3}));
  w.abarbeiten();
  EXPECT_EQ(lauf, (std::vector<int>{1, 2, 3, 4}));
  w.abarbeiten();
  EXPECT_EQ(lauf.size(), 4u);
}

// A closure that opens a box drains the queue from the box's message loop:
// the rest of its own batch still runs before anything queued later.
TEST(Warteschlange, NestedDrainKeepsTheOrder) {
  Warteschlange w;
  std::vector<int> lauf;
  w.stelle([&] {
    lauf.push_back(1);
    w.stelle([&] { lauf.push_back(4); });
    // This inner drain first finishes the outer batch (2, 3), then runs 4, and only then does the
    // closure go on to push 10.
    w.abarbeiten();
    lauf.push_back(10);
  });
  w.stelle([&] { lauf.push_back(2); });
  w.stelle([&] { lauf.push_back(3); });
  w.abarbeiten();
  EXPECT_EQ(lauf, (std::vector<int>{1, 2, 3, 4, 10}));
  w.abarbeiten();
  EXPECT_EQ(lauf.size(), 5u);
}

// Once the window thread is gone, queued work and work queued later is
// dropped, not run: a task waiting for its result learns that none comes
// instead of waiting for ever.
TEST(Warteschlange, AClosedQueueDropsWhatWaitsAndWhatComes) {
  Warteschlange w;
  bool gelaufen = false;
  auto vorher = std::make_shared<std::promise<int>>();
  auto zukunftVorher = vorher->get_future();
  w.stelle([vorher = std::move(vorher), &gelaufen] {
    gelaufen = true;
    vorher->set_value(1);
  });
  w.schliessen();
  auto nachher = std::make_shared<std::promise<int>>();
  auto zukunftNachher = nachher->get_future();
  w.stelle([nachher = std::move(nachher), &gelaufen] {
    gelaufen = true;
    nachher->set_value(2);
  });
  w.abarbeiten();
  EXPECT_FALSE(gelaufen);
  EXPECT_THROW(zukunftVorher.get(), std::future_error);
  EXPECT_THROW(zukunftNachher.get(), std::future_error);
}

// The window's end waits for every command task, also for one that a task
// started while the window ended; a finished task's thread does not pile up.
TEST(Befehlsaufgaben, TheEndWaitsForEveryTaskAlsoOnesStartedMeanwhile) {
  std::atomic<int> fertig{0};
  {
    // The block's end destroys aufgaben. Each of the three tasks starts a second one after a 50 ms
    // sleep, most likely while the destructor already waits. The count of 6 is reached only if the
    // destruction also waits for those later tasks.
    Befehlsaufgaben aufgaben;
    for (int i = 0; i < 3; ++i) {
      aufgaben.starte([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        aufgaben.starte([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          ++fertig;
        });
        ++fertig;
      });
    }
  }
  EXPECT_EQ(fertig.load(), 6);
}

// The rules are read as JSON: a catch-all block first, then two rules that lift it for the page's
// origin. Either a slash follows the host or the URL ends at the host, so a longer host does not
// match.
TEST(FilterRegeln, BlockEverythingButThePage) {
  auto regeln = kern::json::lies(filterRegeln());
  ASSERT_TRUE(regeln.has_value());
  ASSERT_EQ(regeln->Liste.size(), 3u);
  // The accessors index members by position: in a rule, member 0 is the trigger with the pattern
  // first and member 1 is the action with its type first. Any change in member order breaks them.
  const auto aktion = [](const kern::json::Wert& regel) {
    return regel.Objekt[1].second.Objekt[0].second.Text;
  };
  const auto muster = [](const kern::json::Wert& regel) {
    return regel.Objekt[0].second.Objekt[0].second.Text;
  };
  EXPECT_EQ(aktion(regeln->Liste[0]), "block");
  EXPECT_EQ(muster(regeln->Liste[0]), ".*");
  // The host's dots match only dots, and the origin ends where the host does.
  std::string ursprung = "^" + std::string(SeitenSchema) + "://";
  // Each dot in the host is escaped so it matches only a dot; a host written x.y becomes x\.y in
  // the pattern.
  for (char c : kern::Seitenhost) ursprung += c == '.' ? std::string("\\.") : std::string(1, c);
  EXPECT_EQ(muster(regeln->Liste[1]), ursprung + "/");
  EXPECT_EQ(muster(regeln->Liste[2]), ursprung + "$");
  EXPECT_EQ(aktion(regeln->Liste[1]), "ignore-previous-rules");
  EXPECT_EQ(aktion(regeln->Liste[2]), "ignore-previous-rules");
}

}  // namespace
}  // namespace kelvora::fenster
