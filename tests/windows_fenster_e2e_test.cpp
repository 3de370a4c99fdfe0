// The Windows window under Wine, on a real X display: a test copy of the
// patcher that carries the stand-in WebView2 runtime (tests/windows/
// webview2_attrappe) in place of Microsoft's loader. The stand-in records every
// call of the host in <control folder>/protokoll.jsonl and plays the page's
// side from <control folder>/auftraege. They are registered only in a test
// tree that knows the Windows tree, which passes KELVORA_TEST_ATTRAPPE_PATCHER
// (and the Wine and key variables of the console's end-to-end tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/assets.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/hintergrundlauf.hpp"
#include "hilfe/https_server.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/vertrauen.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

std::string variable(const char* name) {
  const char* wert = std::getenv(name);
  return wert == nullptr ? std::string() : std::string(wert);
}

// Waits, bounded, until `bedingung` holds.
template <class F>
bool warte(F bedingung) {
  for (int i = 0; i < 600; ++i) {
    if (bedingung()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return bedingung();
}

const std::string seite = "https://" + std::string(kern::Seitenhost);
const std::string titel = kern::format("Kelvora Revidur – Patcher %s", kern::PatcherVersion);

// X windows by title, found the way a tester at the desktop would: xdotool.
std::vector<std::string> xFenster(const std::string& name) {
  // xdotool matches a regular expression; the title is meant literally.
  std::string muster = "^";
  for (char c : name) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) muster += '\\';
    muster += c;
  }
  const test::Lauf lauf =
      test::fuehreAus("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", muster + "$"});
  std::vector<std::string> ids;
  std::istringstream zeilen(lauf.aus);
  for (std::string id; std::getline(zeilen, id);) ids.push_back(id);
  return ids;
}

// A screenshot of the whole display when KELVORA_BILDER names a folder, taken
// once Wine has finished drawing: when two shots a moment apart are the same.
void foto(const std::string& name) {
  const std::string ordner = variable("KELVORA_BILDER");
  if (ordner.empty()) return;
  const fs::path bild = fs::path(ordner) / (name + ".png");
  std::string vorher;
  for (int i = 0; i < 20; ++i) {
    test::fuehreAus("/usr/bin/import", {"-window", "root", bild.string()});
    std::string jetzt = test::leseDatei(bild);
    if (jetzt == vorher) return;
    vorher = std::move(jetzt);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

class WindowsFenster : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = variable("KELVORA_TEST_ATTRAPPE_PATCHER");
    ASSERT_FALSE(exe.empty())
        << "needs the patcher with the stand-in runtime in KELVORA_TEST_ATTRAPPE_PATCHER";
    ASSERT_TRUE(fs::exists(exe)) << exe
                                 << " fehlt: der Windows-Testbaum baut kelvora-patcher-attrappe.exe mit "
                                    "kelvora_patcher_mit_lader aus dem Patcher und der WebView2-Attrappe";
    ASSERT_TRUE(test::windowsPatcher())
        << "KELVORA_TEST_WINDOWS_PATCHER and KELVORA_TEST_WINE are needed too";
    ASSERT_FALSE(variable("DISPLAY").empty())
        << "the window needs an X display (scripts/test-windows starts Xvfb)";
    fs::create_directories(steuer / "auftraege");
    fs::create_directories(spiel);
    test::schreibeDatei(spiel / "ovgame.exe", "MZ");
    test::schreibeDatei(spiel / "ovhost.txt", "alt\n");
    kern::Konfig k;
    k.Ordner = test::patcherPfad(spiel);
    ASSERT_TRUE(k.Speichere(konfig.string()).has_value());
  }

  void starte(std::vector<std::string> mehr = {}, std::map<std::string, std::string> umgebung = {}) {
    std::vector<std::string> args = {exe, "--konfig", test::patcherPfad(konfig)};
    args.insert(args.end(), mehr.begin(), mehr.end());
    umgebung["KELVORA_ATTRAPPE"] = test::patcherPfad(steuer);
    lauf.emplace(variable("KELVORA_TEST_WINE"), args, umgebung);
  }
  // Starts the window and waits until its web view has navigated to the page.
  void starteBisZurSeite(std::vector<std::string> mehr = {},
                         std::map<std::string, std::string> umgebung = {}) {
    starte(std::move(mehr), std::move(umgebung));
    ASSERT_TRUE(warte([&] { return !aufrufe("Navigate").empty() || lauf->warteAufEnde(0s); }))
        << protokollText();
    ASSERT_FALSE(aufrufe("Navigate").empty()) << "the window ended early: " << protokollText();
  }

  // The runtime's rules hold in every run: no message loop inside one of its
  // event handlers, and the controller closed while its window still exists.
  void TearDown() override {
    if (IsSkipped() || exe.empty()) return;
    EXPECT_TRUE(aufrufe("Nachrichtenschleife im Handler").empty()) << protokollText();
    for (const json& z : aufrufe("Close")) EXPECT_EQ(z["eltern"], true) << z.dump();
  }

  std::string protokollText() const {
    return fs::exists(steuer / "protokoll.jsonl") ? test::leseDatei(steuer / "protokoll.jsonl") : "";
  }
  std::vector<json> protokoll() const {
    std::vector<json> zeilen;
    std::istringstream text(protokollText());
    // The last line may still be being written.
    for (std::string zeile; std::getline(text, zeile);) {
      json z = json::parse(zeile, nullptr, false);
      if (!z.is_discarded()) zeilen.push_back(std::move(z));
    }
    return zeilen;
  }
  std::vector<json> aufrufe(const std::string& aufruf) const {
    std::vector<json> treffer;
    for (json& z : protokoll())
      if (z["aufruf"] == aufruf) treffer.push_back(std::move(z));
    return treffer;
  }

  // Hands the stand-in one order; it takes them in name order.
  void auftrag(const json& a) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.json", ++auftraege);
    const fs::path neu = steuer / "auftraege" / (std::string(".") + name);
    test::schreibeDatei(neu, a.dump());
    fs::rename(neu, steuer / "auftraege" / name);
  }
  void nachricht(int id, const std::string& befehl, const std::string& herkunft = seite + "/index.html") {
    auftrag({{"nachricht", json{{"id", id}, {"befehl", befehl}, {"daten", json::object()}}.dump()},
             {"herkunft", herkunft}});
  }

  // The scripts the host ran for `funktion`, with their argument parsed.
  std::vector<json> skripte(const std::string& funktion) const {
    std::vector<json> werte;
    for (const json& z : aufrufe("ExecuteScript")) {
      const std::string s = z["skript"];
      if (!s.starts_with(funktion + "(") || !s.ends_with(")")) continue;
      json wert = json::parse(s.substr(funktion.size() + 1, s.size() - funktion.size() - 2), nullptr, false);
      if (wert.is_discarded()) {
        ADD_FAILURE() << "the argument is no JSON: " << s;
      } else {
        werte.push_back(std::move(wert));
      }
    }
    return werte;
  }
  std::optional<json> antwort(int id) const {
    for (json& a : skripte("window.patcherAntwort"))
      if (a["id"] == id) return a;
    return std::nullopt;
  }
  json warteAufAntwort(int id) {
    EXPECT_TRUE(warte([&] { return antwort(id).has_value(); }))
        << "no reply " << id << ": " << protokollText();
    return antwort(id).value_or(json());
  }
  // Asks the window to close as the desktop does and returns its exit code.
  std::optional<int> schliesse() {
    auftrag({{"schliessen", true}});
    return lauf->warteAufEnde(60s);
  }

  std::string exe;
  test::TempOrdner tmp;
  fs::path steuer = tmp / "steuer ä";
  fs::path spiel = tmp / "Orvandel Zän";
  fs::path konfig = tmp / "konfig" / "patcher.json";
  std::optional<test::Hintergrundlauf> lauf;
  int auftraege = 0;
};

// The web view is set up before the page is loaded: the page's own
// background, every request through the filter, nothing of the browser's own
// surface left switched on, and its user data under the roaming folder.
TEST_F(WindowsFenster, WebViewIsSetUpBeforeItNavigates) {
  starteBisZurSeite();
  const std::vector<json> zeilen = protokoll();
  std::vector<std::string> folge;
  for (const json& z : zeilen) {
    const std::string a = z["aufruf"];
    if (a.starts_with("put_") || a == "AddWebResourceRequestedFilter" || a == "Navigate") folge.push_back(a);
  }
  const std::vector<std::string> erwartet = {"put_AllowExternalDrop",
                                             "put_AreDevToolsEnabled",
                                             "put_AreDefaultContextMenusEnabled",
                                             "put_IsStatusBarEnabled",
                                             "put_IsZoomControlEnabled",
                                             "put_AreHostObjectsAllowed",
                                             "put_AreDefaultScriptDialogsEnabled",
                                             "put_AreBrowserAcceleratorKeysEnabled",
                                             "put_IsGeneralAutofillEnabled",
                                             "put_IsPasswordAutosaveEnabled",
                                             "put_DefaultBackgroundColor",
                                             "AddWebResourceRequestedFilter",
                                             "Navigate"};
  std::vector<std::string> ohneGroesse;
  for (const std::string& a : folge)
    if (a != "put_Bounds" && a != "put_IsVisible") ohneGroesse.push_back(a);
  EXPECT_EQ(ohneGroesse, erwartet) << protokollText();
  for (const json& z : zeilen) {
    if (z.contains("wert") && z["aufruf"] != "put_IsVisible") {
      EXPECT_EQ(z["wert"], false) << z.dump();
    }
  }

  EXPECT_EQ(aufrufe("put_DefaultBackgroundColor").at(0),
            (json{{"aufruf", "put_DefaultBackgroundColor"}, {"a", 255}, {"r", 15}, {"g", 18}, {"b", 24}}));
  const json filter = aufrufe("AddWebResourceRequestedFilter").at(0);
  EXPECT_EQ(filter["muster"], "*");
  EXPECT_EQ(filter["kontext"], 0);  // COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
  EXPECT_EQ(aufrufe("Navigate").at(0)["adresse"], seite + "/index.html");
  const json umgebung = aufrufe("CreateCoreWebView2EnvironmentWithOptions").at(0);
  EXPECT_EQ(umgebung["browserordner"], "");
  // Beside the settings file the run was given with --konfig.
  EXPECT_EQ(umgebung["datenordner"], test::patcherPfad(konfig.parent_path() / "webview2")) << umgebung.dump();
  EXPECT_TRUE(aufrufe("CreateCoreWebView2Controller").at(0)["eltern"]);
  // The web view fills the client area and has the focus.
  EXPECT_FALSE(aufrufe("put_Bounds").empty());
  EXPECT_TRUE(warte([&] { return !aufrufe("MoveFocus").empty(); }));
  EXPECT_EQ(schliesse(), 0);
}

// Every page file comes from memory with its status, four headers and exact
// bytes; whatever is not the page's own origin is refused.
TEST_F(WindowsFenster, PageFilesAndRefusals) {
  struct Fall {
    std::string adresse;
    int status;
    std::string datei;  // the embedded file served, or empty
  };
  const std::vector<Fall> faelle = {
      {seite + "/", 200, "index.html"},
      {seite, 200, "index.html"},
      {seite + "/index.html", 200, "index.html"},
      {seite + "/app.js", 200, "app.js"},
      {seite + "/app.css", 200, "app.css"},
      {seite + "/hero.jpg", 200, "hero.jpg"},
      {seite + "/fonts/Cinzel-wght.ttf", 200, "fonts/Cinzel-wght.ttf"},
      {seite + "/fonts/OFL.txt", 200, "fonts/OFL.txt"},
      {seite + "/app.js?v=2#oben", 200, "app.js"},
      {seite + "/../app.js", 200, "app.js"},
      {seite + "/%2e%2e/%2E%2E/app.js", 200, "app.js"},
      {seite + "/%61pp.js", 200, "app.js"},
      {seite + "/fonts", 404, ""},
      {seite + "/APP.JS", 404, ""},
      {seite + "/gibt-es-nicht.html", 404, ""},
      {"https://example.com/app.js", 403, ""},
      {"https://fonts.googleapis.com/css?family=Cinzel", 403, ""},
      {"http://" + std::string(kern::Seitenhost) + "/app.js", 403, ""},
      {seite + ":443/app.js", 403, ""},
      {"https://" + std::string(kern::Seitenhost) + ".example.com/app.js", 403, ""},
      {"file:///C:/windows/win.ini", 403, ""},
      {"data:text/html,<b>x</b>", 403, ""},
      {"kein adresse", 403, ""},
  };
  starteBisZurSeite();
  for (const Fall& f : faelle) auftrag({{"ressource", f.adresse}});
  ASSERT_TRUE(warte([&] { return aufrufe("Ressource").size() >= faelle.size(); })) << protokollText();
  const std::vector<json> antworten = aufrufe("Ressource");
  for (size_t i = 0; i < faelle.size(); ++i) {
    const Fall& f = faelle[i];
    const json& a = antworten[i];
    SCOPED_TRACE(f.adresse);
    ASSERT_EQ(a["adresse"], f.adresse);
    ASSERT_TRUE(a.contains("status")) << a.dump();
    EXPECT_EQ(a["status"], f.status);
    const std::string inhalt = test::leseDatei(steuer / std::string(a["inhalt"]));
    if (f.status == 200) {
      const assets::Fund fund = assets::Datei(f.datei);
      EXPECT_EQ(a["grund"], "OK");
      EXPECT_EQ(a["kopf"], "Content-Type: " + std::string(fund.Typ) +
                               "\r\nCache-Control: no-store\r\nContent-Security-Policy: default-src 'self'; "
                               "connect-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'"
                               "\r\nX-Content-Type-Options: nosniff");
      EXPECT_TRUE(inhalt == fund.Inhalt) << "the body of " << f.datei << " differs";
    } else {
      EXPECT_EQ(a["grund"], f.status == 404 ? "Not Found" : "Forbidden");
      EXPECT_EQ(a["kopf"], "Content-Type: text/plain; charset=utf-8");
      EXPECT_EQ(inhalt, f.status == 404 ? "Nicht gefunden." : "Nicht erlaubt.");
    }
  }
  EXPECT_EQ(schliesse(), 0);
}

// Only messages from the page's own origin reach the controller; the reply
// comes back as a script call with the JSON escaped for a script. Messages from
// anywhere else, and those that are no request, get no reply at all. Closing
// waits for every running command, so after the end every reply is in.
TEST_F(WindowsFenster, MessagesOnlyFromThePagesOrigin) {
  struct Fall {
    int id;
    std::string text;
    std::string herkunft;
    bool antwort;
  };
  auto anfrage = [](int id) {
    return json{{"id", id}, {"befehl", "lizenz"}, {"daten", json::object()}}.dump();
  };
  const std::vector<Fall> faelle = {
      {1, anfrage(1), seite + "/index.html", true},
      {2, anfrage(2), seite + "/", true},
      {3, anfrage(3), "https://example.com/", false},
      {4, anfrage(4), "https://" + std::string(kern::Seitenhost) + ".example.com/", false},
      {5, anfrage(5), "http://" + std::string(kern::Seitenhost) + "/index.html", false},
      {6, anfrage(6), seite, false},
      {7, anfrage(7), "", false},
      {8, "{\"id\": 8, \"befehl\": \"lizenz\"", seite + "/index.html", false},
      {9, "{\"id\": 9, \"daten\": {}}", seite + "/index.html", false},
      {10, R"({"ID": 10, "BEFEHL": "lizenz", "mehr": 1})", seite + "/index.html", true},
  };
  const std::string vorher = test::leseDatei(konfig);
  starteBisZurSeite();
  for (const Fall& f : faelle) auftrag({{"nachricht", f.text}, {"herkunft", f.herkunft}});
  ASSERT_TRUE(warte([&] { return aufrufe("Nachricht").size() >= faelle.size(); })) << protokollText();
  EXPECT_EQ(schliesse(), 0);
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.text + " from " + f.herkunft);
    const std::optional<json> a = antwort(f.id);
    ASSERT_EQ(a.has_value(), f.antwort) << protokollText();
    if (!a) continue;
    EXPECT_EQ((*a)["ok"], true);
    EXPECT_EQ((*a)["daten"]["text"], std::string(assets::Datei("fonts/OFL.txt").Inhalt));
  }
  // The script text never carries what could end a script block.
  for (const json& z : aufrufe("ExecuteScript")) {
    const std::string s = z["skript"];
    EXPECT_EQ(s.find_first_of("<>&"), std::string::npos) << s.substr(0, 200);
    EXPECT_EQ(z["fertig"], false);
  }
  EXPECT_EQ(test::leseDatei(konfig), vorher);
}

// Keys typed on the X display into the window `id`, as a player types them:
// the window gets the input focus first (Xvfb has no window manager).
void tippe(const std::string& id, const std::string& taste) {
  test::fuehreAus("/usr/bin/xdotool", {"windowfocus", "--sync", id});
  test::fuehreAus("/usr/bin/xdotool", {"key", taste});
}

// Without the runtime the window asks whether to open Microsoft's page: "Nein"
// opens nothing, "Ja" hands the page to the system's browser; both end with 3.
// The browser is a stand-in xdg-open first on PATH, which Wine's winebrowser
// calls and which writes down the address it was given.
TEST_F(WindowsFenster, MissingRuntimeAsksAndEndsWith3) {
  struct Fall {
    std::string taste;
    bool geoeffnet;
  };
  const fs::path bin = tmp / "bin";
  const fs::path aufgerufen = tmp / "browser.txt";
  fs::create_directories(bin);
  test::schreibeDatei(bin / "xdg-open",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + aufgerufen.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  test::schreibeDatei(steuer / "keine-laufzeit", "");
  for (const Fall& f : {Fall{"n", false}, Fall{"y", true}}) {
    SCOPED_TRACE(f.taste);
    fs::remove(aufgerufen);
    starte({}, {{"PATH", bin.string() + ":" + variable("PATH")}});
    ASSERT_TRUE(warte([&] { return !xFenster("Kelvora-Patcher").empty(); })) << protokollText();
    if (!f.geoeffnet) foto("windows-frage-ohne-webview2");
    EXPECT_TRUE(xFenster(titel).empty()) << "no window before the answer";
    tippe(xFenster("Kelvora-Patcher").at(0), f.taste);
    EXPECT_EQ(lauf->warteAufEnde(60s), 3);
    if (f.geoeffnet) {
      ASSERT_TRUE(warte([&] { return fs::exists(aufgerufen); }));
      EXPECT_EQ(test::leseDatei(aufgerufen), std::string(kern::WebView2Seite) + "\n");
    } else {
      std::this_thread::sleep_for(2s);  // a browser that was started would have written by now
      EXPECT_FALSE(fs::exists(aufgerufen)) << test::leseDatei(aufgerufen);
    }
    EXPECT_TRUE(aufrufe("CreateCoreWebView2EnvironmentWithOptions").empty());
  }
}

// A window run's option error is the error box, also when the run was
// started from a console; the run ends with 2.
TEST_F(WindowsFenster, OptionErrorShowsTheBoxAndEndsWith2) {
  starte({"--gibt-es-nicht"});
  ASSERT_TRUE(warte([&] { return !xFenster("Kelvora-Patcher").empty() || lauf->warteAufEnde(0s); }));
  ASSERT_FALSE(xFenster("Kelvora-Patcher").empty()) << "no box";
  test::fuehreAus("/usr/bin/xdotool", {"key", "--window", xFenster("Kelvora-Patcher").at(0), "Return"});
  EXPECT_EQ(lauf->warteAufEnde(60s), 2);
  EXPECT_TRUE(aufrufe("GetAvailableCoreWebView2BrowserVersionString").empty());
}

// The window's outer rectangle follows the system DPI (Wine's LogPixels):
// 900 × 990 logical pixels, scaled, at most the work area, centred in it.
TEST_F(WindowsFenster, SizeAndPlaceFollowTheDpi) {
  const std::string wine = variable("KELVORA_TEST_WINE");
  auto setzeDpi = [&](int dpi) {
    return test::fuehreAus(wine, {"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                  "REG_DWORD", "/d", std::to_string(dpi), "/f"})
        .code;
  };
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    ASSERT_EQ(setzeDpi(dpi), 0);
    fs::remove(steuer / "protokoll.jsonl");
    starteBisZurSeite();
    const json lage = aufrufe("CreateCoreWebView2Controller").at(0);
    EXPECT_EQ(lage["dpi"], dpi);
    const std::vector<int> a = lage["arbeitsbereich"];
    const int breiteA = a[2] - a[0], hoeheA = a[3] - a[1];
    ASSERT_GT(breiteA, 0);
    const int breite = std::min(900 * dpi / 96, breiteA), hoehe = std::min(990 * dpi / 96, hoeheA);
    const int x = a[0] + (breiteA - breite) / 2, y = a[1] + (hoeheA - hoehe) / 2;
    EXPECT_EQ(lage["rahmen"], (std::vector<int>{x, y, x + breite, y + hoehe}));
    EXPECT_EQ(schliesse(), 0);
  }
  EXPECT_EQ(setzeDpi(96), 0);
}

// The folder dialog opens owned by the window, and a cancel comes back to the
// page as a cancel that changes nothing.
TEST_F(WindowsFenster, FolderDialogIsOwnedByTheWindowAndCancels) {
  const std::string vorher = test::leseDatei(konfig);
  starteBisZurSeite();
  nachricht(1, "ordner_waehlen");
  const std::string dialog = "Orvandel-Ordner wählen (Ordner mit ovgame.exe)";
  ASSERT_TRUE(warte([&] { return !xFenster(dialog).empty(); })) << protokollText();
  foto("windows-ordnerdialog");
  const std::string fenster = xFenster(titel).at(0);
  const test::Lauf besitzer =
      test::fuehreAus("/usr/bin/xprop", {"-id", xFenster(dialog).at(0), "WM_TRANSIENT_FOR"});
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(fenster));
  EXPECT_NE(besitzer.aus.find(hex), std::string::npos) << besitzer.aus << " main window " << hex;
  EXPECT_FALSE(antwort(1).has_value()) << "the reply waits for the dialog";

  tippe(xFenster(dialog).at(0), "Escape");
  const json a = warteAufAntwort(1);
  EXPECT_EQ(a["ok"], true) << a.dump();
  EXPECT_EQ(a["daten"]["abgebrochen"], true) << a.dump();
  EXPECT_EQ(schliesse(), 0);
  EXPECT_EQ(test::leseDatei(konfig), vorher);
}

// The box for a failure the runtime reports opens once its handler has
// returned, and the window stays: a message that is no text, a navigation
// that failed.
TEST_F(WindowsFenster, ErrorBoxesOpenAfterTheHandler) {
  starteBisZurSeite();
  const std::vector<json> faelle = {
      {{"nachricht", {{"befehl", "status"}}}, {"herkunft", seite + "/index.html"}},
      {{"navigation", {{"gelungen", false}, {"status", 7}}}},
  };
  for (const json& f : faelle) {
    SCOPED_TRACE(f.dump());
    auftrag(f);
    ASSERT_TRUE(warte([&] { return !xFenster("Kelvora-Patcher").empty(); })) << protokollText();
    test::fuehreAus("/usr/bin/xdotool", {"key", "--window", xFenster("Kelvora-Patcher").at(0), "Return"});
    ASSERT_TRUE(warte([&] { return xFenster("Kelvora-Patcher").empty(); }));
    EXPECT_FALSE(xFenster(titel).empty()) << "the window stays";
  }
  EXPECT_EQ(schliesse(), 0);
}

// Each kind of failed runtime process: what the runtime restarts itself, or
// a renderer that hangs and is reported again, shows nothing; a renderer that
// exited has the page loaded again, a second time it is told and the window
// closes; after the browser process the window closes at once.
TEST_F(WindowsFenster, ProcessFailedByKind) {
  enum Art { browser = 0, renderer = 1, haengt = 2, rahmen = 3, hilfsprozess = 4, sandbox = 5, gpu = 6 };
  struct Fall {
    const char* name;
    std::vector<int> arten;
    int ladevorgaenge;  // navigations to the page, the first included
    bool schliesst;     // one box, then the window closes
  };
  const Fall faelle[] = {
      {"restarted by the runtime", {gpu, hilfsprozess, sandbox, rahmen}, 1, false},
      {"hanging renderer, reported again", {haengt, haengt, haengt}, 1, false},
      {"renderer exited: loaded again", {renderer}, 2, false},
      {"renderer exited twice", {renderer, renderer}, 2, true},
      {"browser process exited", {browser}, 1, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    fs::remove(steuer / "protokoll.jsonl");
    starteBisZurSeite();
    for (int art : f.arten) auftrag({{"prozessfehler", art}});
    ASSERT_TRUE(warte([&] { return aufrufe("ProcessFailed").size() == f.arten.size(); })) << protokollText();
    if (f.schliesst) {
      ASSERT_TRUE(warte([&] { return !xFenster("Kelvora-Patcher").empty(); })) << protokollText();
      test::fuehreAus("/usr/bin/xdotool", {"key", "--window", xFenster("Kelvora-Patcher").at(0), "Return"});
      EXPECT_EQ(lauf->warteAufEnde(60s), 0);
      EXPECT_EQ(xFenster("Kelvora-Patcher").size(), 0u);
    } else {
      std::this_thread::sleep_for(1s);  // a box would be up by now
      EXPECT_TRUE(xFenster("Kelvora-Patcher").empty());
      EXPECT_EQ(schliesse(), 0);
    }
    EXPECT_EQ(static_cast<int>(aufrufe("Navigate").size()), f.ladevorgaenge) << protokollText();
    TearDown();
  }
}

// A link the page would open in a new window (a middle click) gets none.
TEST_F(WindowsFenster, PopupIsRefused) {
  starteBisZurSeite();
  auftrag({{"neues_fenster", "https://example.com/"}});
  ASSERT_TRUE(warte([&] { return !aufrufe("NewWindowRequested").empty(); })) << protokollText();
  EXPECT_EQ(aufrufe("NewWindowRequested").at(0)["popup"], false);
  EXPECT_EQ(schliesse(), 0);
}

// Moved to a monitor with another scale, the window takes the rectangle the
// system suggests, and the web view fills its new client area.
TEST_F(WindowsFenster, DpiChangeTakesTheSuggestedRectangle) {
  starteBisZurSeite();
  const std::vector<int> vorschlag = {40, 30, 40 + 1350, 30 + 900};
  auftrag({{"dpi", {{"dpi", 144}, {"rechteck", vorschlag}}}});
  ASSERT_TRUE(warte([&] { return !aufrufe("WM_DPICHANGED").empty(); })) << protokollText();
  const json nachher = aufrufe("WM_DPICHANGED").at(0);
  EXPECT_EQ(nachher["rahmen"], vorschlag);
  const std::vector<int> innen = nachher["innen"];
  const json bounds = aufrufe("put_Bounds").back();
  EXPECT_EQ(bounds["rechts"], innen[2]);
  EXPECT_EQ(bounds["unten"], innen[3]);
  EXPECT_EQ(schliesse(), 0);
}

// A player's way against a signed release on a loopback HTTPS server: the
// folder data, a check, an update with progress, undo, the game start and the
// close, each a message from the page and a script back.
class WindowsFensterSpielerweg : public WindowsFenster {
 protected:
  void SetUp() override {
    const std::string schluessel = variable("KELVORA_TEST_SCHLUESSEL");
    ASSERT_FALSE(kern::eingebauteSchluessel[0].empty()) << "runs only in the build with the test keys";
    ASSERT_FALSE(schluessel.empty()) << "needs the test keys' folder in KELVORA_TEST_SCHLUESSEL";
    WindowsFenster::SetUp();
    if (HasFatalFailure()) return;
    privat = schluessel + "/haupt.key";
  }
  std::string manifest(const std::string& name) {
    return test::patcherAdresse(releases.veroeffentliche(name, privat));
  }
  std::string privat;
  test::Releaseserver releases;
};

TEST_F(WindowsFensterSpielerweg, StartCheckUpdateUndoPlayClose) {
  // The stand-in game records how it was started and runs until told to end;
  // it inherits the patcher's environment.
  fs::copy_file(test::windowsAttrappe("spiel"), spiel / "ovgame.exe", fs::copy_options::overwrite_existing);
  const fs::path spielProtokoll = steuer / "spiel.txt", spielEnde = steuer / "spiel-ende";
  starteBisZurSeite({"--manifest-url", manifest("r1")},
                    {{"KELVORA_SPIEL_PROTOKOLL", test::patcherPfad(spielProtokoll)},
                     {"KELVORA_SPIEL_ENDE", test::patcherPfad(spielEnde)}});

  nachricht(1, "start");
  json a = warteAufAntwort(1);
  EXPECT_EQ(a["ok"], true) << a.dump();
  EXPECT_EQ(a["daten"]["ordner"], test::patcherPfad(spiel));
  EXPECT_EQ(a["daten"]["ordner_ok"], true);
  // The test tree's Windows build is not made to be signed: the page warns.
  EXPECT_EQ(a["daten"]["system"], "windows");
  EXPECT_EQ(a["daten"]["codesigniert"], false);

  nachricht(2, "pruefen");
  a = warteAufAntwort(2);
  EXPECT_EQ(a["ok"], true) << a.dump();
  EXPECT_NE(a["daten"]["pruefung"].dump().find("Update verfügbar"), std::string::npos) << a.dump();

  nachricht(3, "aktualisieren");
  a = warteAufAntwort(3);
  EXPECT_EQ(a["ok"], true) << a.dump();
  EXPECT_EQ(test::leseDatei(spiel / "ovhost.txt"), "login.kelvora.example 7000\n");
  bool ganz = false;
  for (const json& f : skripte("window.patcherFortschritt"))
    ganz = ganz || (f.value("gesamt", 0) > 0 && f.value("geladen", 0) == f.value("gesamt", 0));
  EXPECT_TRUE(ganz) << "no progress up to the whole download: " << protokollText();

  nachricht(4, "rueckgaengig");
  a = warteAufAntwort(4);
  EXPECT_EQ(a["ok"], true) << a.dump();
  EXPECT_EQ(test::leseDatei(spiel / "ovhost.txt"), "alt\n");

  nachricht(5, "spielen");
  a = warteAufAntwort(5);
  EXPECT_TRUE(warte([&] { return fs::exists(spielProtokoll); })) << a.dump();
  EXPECT_EQ(test::leseDatei(spielProtokoll).rfind("patchme in " + test::patcherPfad(spiel) + " pid ", 0), 0u)
      << test::leseDatei(spielProtokoll);
  test::schreibeDatei(spielEnde, "");

  EXPECT_EQ(schliesse(), 0);
}

// Closing while a check waits for a stalled server cancels the check: the
// check answers first, then the window goes; nothing has changed.
TEST_F(WindowsFensterSpielerweg, CloseDuringAStalledCheckCancelsItAndCloses) {
  std::atomic<bool> angefragt{false};
  releases.server().server().Get("/haengt/manifest.json", [&](const httplib::Request&, httplib::Response& r) {
    angefragt = true;
    releases.server().warteAufStopp();
    r.status = 503;
  });
  const test::Stand ordnerVorher = test::abdruck(spiel);
  const std::string konfigVorher = test::leseDatei(konfig);
  starteBisZurSeite(
      {"--manifest-url", test::patcherAdresse(releases.server().adresse("/haengt/manifest.json"))});
  nachricht(1, "pruefen");
  ASSERT_TRUE(warte([&] { return angefragt.load(); })) << protokollText();

  EXPECT_EQ(schliesse(), 0) << protokollText();
  const std::optional<json> a = antwort(1);
  ASSERT_TRUE(a.has_value()) << protokollText();
  EXPECT_EQ((*a)["ok"], false);
  // The close came first, the reply after it, and the window went after the reply.
  const std::vector<json> zeilen = protokoll();
  size_t zu = zeilen.size(), geantwortet = zeilen.size();
  for (size_t i = 0; i < zeilen.size(); ++i) {
    if (zeilen[i]["aufruf"] == "WM_CLOSE" && zu == zeilen.size()) zu = i;
    if (zeilen[i]["aufruf"] == "ExecuteScript" &&
        std::string(zeilen[i]["skript"]).starts_with("window.patcherAntwort("))
      geantwortet = i;
  }
  EXPECT_LT(zu, geantwortet) << protokollText();
  EXPECT_EQ(test::abdruck(spiel), ordnerVorher);
  EXPECT_EQ(test::leseDatei(konfig), konfigVorher);
}

// Closing while the files are being replaced is refused with the information
// box, and the window stays; once the run has ended, a second close closes it.
TEST_F(WindowsFensterSpielerweg, CloseWhileFilesAreReplacedShowsTheBoxAndStays) {
  starteBisZurSeite({"--manifest-url", manifest("r1")});
  const fs::path marke = tmp / "weiter";
  auftrag({{"anhalten", {{"ordner", test::patcherPfad(spiel)}, {"marke", test::patcherPfad(marke)}}}});
  ASSERT_TRUE(warte([&] { return !aufrufe("anhalten").empty(); }));
  ASSERT_EQ(aufrufe("anhalten").at(0)["ersetzt"], true);
  nachricht(1, "aktualisieren");
  ASSERT_TRUE(warte([&] { return fs::exists(marke.string() + ".angehalten"); })) << protokollText();

  auftrag({{"schliessen", true}});
  ASSERT_TRUE(warte([&] { return !xFenster("Kelvora-Patcher").empty(); })) << protokollText();
  foto("windows-schliessen-verweigert");
  EXPECT_FALSE(xFenster(titel).empty());
  EXPECT_FALSE(lauf->warteAufEnde(0s).has_value());
  // The box's OK.
  test::fuehreAus("/usr/bin/xdotool", {"key", "--window", xFenster("Kelvora-Patcher").at(0), "Return"});
  ASSERT_TRUE(warte([&] { return xFenster("Kelvora-Patcher").empty(); }));

  test::schreibeDatei(marke, "");
  const json a = warteAufAntwort(1);
  EXPECT_EQ(a["ok"], true) << a.dump();
  EXPECT_EQ(test::leseDatei(spiel / "ovhost.txt"), "login.kelvora.example 7000\n");
  EXPECT_FALSE(lauf->warteAufEnde(0s).has_value()) << "the refused close must not close later";
  EXPECT_EQ(schliesse(), 0);
}

// Windows looks for a DLL that is not one of its KnownDLLs beside the
// executable first; a downloaded patcher lies in the Downloads folder. DLLs
// planted there under the names of system DLLs that the patcher, curl's
// Schannel or the system's own libraries use are never loaded, by a console
// check over HTTPS nor by a window run with a check and the folder dialog.
// Each planted DLL leaves a mark when any process loads it.
//
// Wine by default takes its own build of a system DLL even where a file of
// that name lies beside the program, and would hide the fault; told to take
// the file it finds first ("n,b"), it searches as Windows does.
TEST_F(WindowsFensterSpielerweg, PlantedSystemDllsAreNeverLoaded) {
  const fs::path downloads = tmp / "Downloads";
  fs::create_directories(downloads);
  const std::vector<std::string> namen = {"crypt32.dll", "bcrypt.dll", "secur32.dll", "version.dll",
                                          "uxtheme.dll"};
  const fs::path spion = fs::path(test::windowsAttrappe("spion")).replace_extension(".dll");
  for (const std::string& name : namen) fs::copy_file(spion, downloads / name);
  const auto geladen = [&] {
    std::vector<std::string> marken;
    for (const auto& e : fs::directory_iterator(downloads))
      if (e.path().extension() == ".geladen") marken.push_back(e.path().filename().string());
    return marken;
  };

  std::string reihenfolge = variable("WINEDLLOVERRIDES");
  if (!reihenfolge.empty()) reihenfolge += ";";
  reihenfolge += "crypt32,bcrypt,secur32,version,uxtheme=n,b";

  // What Wine itself loads before a program's first line runs: a small
  // program of ours that only prints its version, started from the same
  // folder. Under Wine that is version.dll, which its built-in shell32 imports
  // (Windows takes the imports of its KnownDLLs from its own folder). Such a
  // stand-in sits in every process there, and system libraries that call into
  // it fail; the patcher cannot prevent it, so it is shown here and taken away
  // before the patcher runs.
  const fs::path klein = downloads / "klein.exe";
  fs::copy_file(test::windowsAttrappe("patcher_fehlercode"), klein);
  const auto [kleinProgramm, kleinArgs] = test::exeAufruf(klein.string(), {"--version"});
  test::Hintergrundlauf kleinLauf(kleinProgramm, kleinArgs, {{"WINEDLLOVERRIDES", reihenfolge}});
  ASSERT_EQ(kleinLauf.warteAufEnde(120s), 1) << "the small program answers its version and ends with 1";
  const std::vector<std::string> vorDemProgramm = geladen();
  RecordProperty("vor_dem_programm", ::testing::PrintToString(vorDemProgramm));
  std::cout << "loaded before any program's first line under Wine: "
            << ::testing::PrintToString(vorDemProgramm) << "\n";
  for (const std::string& marke : vorDemProgramm) {
    fs::remove(downloads / marke);
    fs::remove(downloads / fs::path(marke).stem());
  }

  fs::copy_file(exe, downloads / "kelvora-patcher-fenster.exe");
  exe = (downloads / "kelvora-patcher-fenster.exe").string();

  // Its output goes into a file: with none behind it, the patcher would take
  // the run for a start from the desktop and wait for Enter in a console of
  // its own.
  const fs::path konsolenAusgabe = tmp / "konsole.txt";
  const auto [konsolenProgramm, konsolenArgs] = test::exeAufruf(
      exe,
      {"--konsole", "--pruefen", "--konfig", test::patcherPfad(konfig), "--manifest-url", manifest("r1")});
  test::Hintergrundlauf konsole(konsolenProgramm, konsolenArgs, {{"WINEDLLOVERRIDES", reihenfolge}},
                                konsolenAusgabe.string());
  // 1: the check found an update.
  EXPECT_EQ(konsole.warteAufEnde(120s), 1) << test::leseDatei(konsolenAusgabe);
  EXPECT_NE(test::leseDatei(konsolenAusgabe).find("Ergebnis: Update verfügbar"), std::string::npos)
      << test::leseDatei(konsolenAusgabe);
  EXPECT_EQ(geladen(), std::vector<std::string>{}) << "after the console check";

  starteBisZurSeite({"--manifest-url", manifest("r1")}, {{"WINEDLLOVERRIDES", reihenfolge}});
  nachricht(1, "pruefen");
  EXPECT_EQ(warteAufAntwort(1)["ok"], true) << protokollText();
  nachricht(2, "ordner_waehlen");
  const std::string dialog = "Orvandel-Ordner wählen (Ordner mit ovgame.exe)";
  ASSERT_TRUE(warte([&] { return !xFenster(dialog).empty(); })) << protokollText();
  tippe(xFenster(dialog).at(0), "Escape");
  warteAufAntwort(2);
  EXPECT_EQ(schliesse(), 0);
  EXPECT_EQ(geladen(), std::vector<std::string>{}) << "after the window run";
}

}  // namespace
}  // namespace kelvora
