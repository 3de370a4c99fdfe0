// The window as a player meets it: the real executable under a virtual
// display, its page driven through WebKit's WebDriver, with hermetic home and
// XDG folders and a loopback HTTPS server that must never be reached by the
// page itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hilfe/client_ordner.hpp"
#include "hilfe/https_server.hpp"
#include "hilfe/patcherstart.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/vertrauen.hpp"
#include "hilfe/webdriver.hpp"
#include "hilfe/xfenster.hpp"
#include "hilfe/xvfb.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool programmDa(const std::string& name) {
  return test::fuehreAus("/bin/sh", {"-c", "command -v " + name}).code == 0;
}

// The whole display as a picture in the folder KELVORA_BILDER names, if any:
// the window as a player sees it.
void bildDerAnzeige(const std::string& anzeige, const std::string& name) {
  const char* ordner = std::getenv("KELVORA_BILDER");
  if (ordner == nullptr) return;
  test::fuehreAus("/usr/bin/env", {"DISPLAY=" + anzeige, "import", "-window", "root",
                                   (fs::path(ordner) / (name + ".png")).string()});
}

// Whether a process runs `exe` with `argument` among its arguments.
bool laeuftMit(const fs::path& exe, const std::string& argument) {
  for (const auto& eintrag : fs::directory_iterator("/proc")) {
    std::string zeile;
    try {
      zeile = test::leseDatei(eintrag.path() / "cmdline");
    } catch (const std::exception&) {
      continue;  // not a process, or gone meanwhile
    }
    std::vector<std::string> args;
    for (std::size_t anfang = 0, ende; (ende = zeile.find('\0', anfang)) != std::string::npos;
         anfang = ende + 1)
      args.push_back(zeile.substr(anfang, ende - anfang));
    if (!args.empty() && args.front() == exe.string() &&
        std::find(args.begin(), args.end(), argument) != args.end())
      return true;
  }
  return false;
}

// A picture of each stage, once the page has painted its last change.
void foto(test::WebDriver& wd, const std::string& anzeige, const std::string& name) {
  if (std::getenv("KELVORA_BILDER") == nullptr) return;
  wd.befehl(
      "POST", "/execute/async",
      {{"script", "const fertig = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(fertig));"},
       {"args", json::array()}});
  bildDerAnzeige(anzeige, name);
}

// Sends one command the way the page does and returns the reply the window
// delivers to window.patcherAntwort.
json befehl(test::WebDriver& wd, int id, const std::string& befehl, const json& daten = json::object()) {
  const json nachricht = {{"id", id}, {"befehl", befehl}, {"daten", daten}};
  wd.skript("window.chrome.webview.postMessage(arguments[0]);", {nachricht.dump()});
  const std::string bedingung =
      "return (window.__antworten || []).some(a => a.id === " + std::to_string(id) + ");";
  EXPECT_TRUE(wd.warteAuf(bedingung)) << befehl;
  return wd.skript("return window.__antworten.find(a => a.id === " + std::to_string(id) + ");");
}

class FensterE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"Xvfb", "WebKitWebDriver", "dbus-run-session"}) {
      ASSERT_TRUE(programmDa(p)) << p << " fehlt (scripts/setup installiert es)";
    }
    ASSERT_FALSE(xvfb.anzeige().empty()) << "Xvfb startet nicht";
    for (const char* o : {"konfig", "cache", "daten", "laufzeit", "spiel"}) fs::create_directories(heim / o);
    fs::permissions(heim / "laufzeit", fs::perms::owner_all);
    test::schreibeDatei(heim / "spiel" / "ovgame.exe", "MZ");
    umgebung = {
        {"DISPLAY", xvfb.anzeige()},
        {"WAYLAND_DISPLAY", ""},
        {"HOME", heim.pfad().string()},
        {"XDG_CONFIG_HOME", (heim / "konfig").string()},
        {"XDG_CACHE_HOME", (heim / "cache").string()},
        {"XDG_DATA_HOME", (heim / "daten").string()},
        {"XDG_RUNTIME_DIR", (heim / "laufzeit").string()},
        {"APPDATA", ""},
        {"KELVORA_TEST_ORDNERDATEI", (heim / "gewaehlt.txt").string()},
        // GTK and WebKit keep caches for the process's life; only our own
        // code's leaks are looked for, in the unit tests.
        {"ASAN_OPTIONS", "detect_leaks=0"},
        {"GTK_A11Y", "none"},
    };
  }

  test::Xvfb xvfb;
  test::TempOrdner heim;
  std::map<std::string, std::string> umgebung;
};

TEST_F(FensterE2E, PageBridgeAndFolderChoice) {
  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(wd.warteAuf("return document.readyState === 'complete';"));
  EXPECT_EQ(wd.skript("return document.title;"), "Kelvora Revidur – Patcher");
  EXPECT_EQ(wd.skript("return location.href;"), "kelvora://" + std::string(kern::Seitenhost) + "/index.html");
  EXPECT_EQ(wd.skript("return typeof window.chrome.webview.postMessage;"), "function");
  foto(wd, xvfb.anzeige(), "1-start");

  // Replies reach the page through window.patcherAntwort.
  wd.skript("window.__antworten = []; window.patcherAntwort = a => window.__antworten.push(a);");
  json start = befehl(wd, 101, "start");
  EXPECT_EQ(start["ok"], true);
  EXPECT_EQ(start["daten"]["version"], "1.0.0");
  EXPECT_EQ(start["daten"]["ordner"], "");

  // A message that is not a request, or has no command, gets no reply; the
  // next one is answered as usual.
  wd.skript("window.chrome.webview.postMessage('kein json');");
  wd.skript("window.chrome.webview.postMessage(JSON.stringify({id: 102, befehl: ''}));");
  json danach = befehl(wd, 103, "start");
  EXPECT_EQ(danach["ok"], true);
  // The page's own requests use small numbers; only the test's count here.
  EXPECT_EQ(wd.skript("return window.__antworten.map(a => a.id).filter(id => id > 100);"), json({101, 103}));

  // The folder dialog (replaced here) runs on the window thread; cancelling
  // changes nothing, a game folder is remembered in the hermetic settings.
  json abgebrochen = befehl(wd, 104, "ordner_waehlen");
  EXPECT_EQ(abgebrochen["daten"]["abgebrochen"], true);
  test::schreibeDatei(heim / "gewaehlt.txt", (heim / "spiel").string());
  json gewaehlt = befehl(wd, 105, "ordner_waehlen");
  EXPECT_EQ(gewaehlt["ok"], true) << gewaehlt.dump();
  EXPECT_EQ(gewaehlt["daten"]["ordner"], (heim / "spiel").string());
  EXPECT_EQ(gewaehlt["daten"]["ordner_ok"], true);
  EXPECT_TRUE(fs::exists(heim / "konfig" / "KelvoraGermany" / "patcher.json"));
  // The web view keeps its data beside the settings, in a folder named for it.
  EXPECT_TRUE(fs::is_directory(heim / "konfig" / "KelvoraGermany" / "webkitgtk"));
  EXPECT_FALSE(fs::exists(heim / "konfig" / "KelvoraGermany" / "webview2"));
  foto(wd, xvfb.anzeige(), "2-ordner");
}

// Nothing the page asks for leaves the machine: an image, a web font and a
// fetch aimed at a real server get nowhere, and the server sees nothing.
TEST_F(FensterE2E, ForeignRequestsReachNoServer) {
  test::HttpsServer server(test::vertrauteTestCA());
  server.server().Get(
      ".*", [](const httplib::Request&, httplib::Response& r) { r.set_content("x", "text/plain"); });
  server.starte();
  umgebung["SSL_CERT_FILE"] = std::getenv("SSL_CERT_FILE") ? std::getenv("SSL_CERT_FILE") : "";

  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(wd.warteAuf("return document.readyState === 'complete';"));
  const std::string basis = server.adresse("/");
  wd.skript(R"JS(
    const basis = arguments[0];
    window.__ergebnisse = {};
    const bild = new Image();
    bild.onload = () => window.__ergebnisse.bild = "geladen";
    bild.onerror = () => window.__ergebnisse.bild = "fehler";
    bild.src = basis + "bild.png";
    new FontFace("Fremd", "url(" + basis + "schrift.woff2)").load().then(
        () => window.__ergebnisse.schrift = "geladen", () => window.__ergebnisse.schrift = "fehler");
    fetch(basis + "daten.json").then(
        () => window.__ergebnisse.fetch = "geladen", () => window.__ergebnisse.fetch = "fehler");
  )JS",
            {basis});
  ASSERT_TRUE(wd.warteAuf("const e = window.__ergebnisse; return !!(e.bild && e.schrift && e.fetch);"));
  EXPECT_EQ(wd.skript("return window.__ergebnisse;"),
            json({{"bild", "fehler"}, {"schrift", "fehler"}, {"fetch", "fehler"}}));
  EXPECT_TRUE(server.anfragen().empty());

  // The page's own paths, as the web view loads them.
  const std::string wurzel = "kelvora://" + std::string(kern::Seitenhost);
  struct Fall {
    std::string pfad;
    std::string erwartet;  // the start of the document's text
  };
  const std::vector<Fall> faelle = {
      {"/fonts", "Nicht gefunden."},
      {"/APP.JS", "Nicht gefunden."},
      {"/fonts/OFL.txt", "Copyright"},
      {"", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pfad);
    wd.befehl("POST", "/url", {{"url", wurzel + f.pfad}});
    const json text = wd.skript("return document.body ? document.body.innerText : '';");
    if (f.pfad.empty()) {
      EXPECT_EQ(wd.skript("return document.title;"), "Kelvora Revidur – Patcher")
          << wd.skript("return location.href + ' ' + document.documentElement.outerHTML.slice(0, 300);");
    } else {
      EXPECT_EQ(text.get<std::string>().substr(0, f.erwartet.size()), f.erwartet);
    }
  }
  EXPECT_TRUE(server.anfragen().empty());
}

// The window's title, by which the desktop's close request finds it.
const std::string titel = kern::format("Kelvora Revidur – Patcher %s", kern::PatcherVersion);

// Waits, bounded, until `bedingung` holds.
template <class F>
bool warte(F bedingung) {
  for (int i = 0; i < 600; ++i) {
    if (bedingung()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return bedingung();
}

// The web view offers its message handler to every frame, also to a
// sandboxed one of no origin inside the page. Only the page's own top frame
// is heard: a "spielen" sent from such a frame is dropped and the game stays
// put, while the same command from the page itself starts it.
TEST_F(FensterE2E, OnlyThePagesTopFrameIsHeard) {
  const fs::path marke = heim / "gestartet";
  test::schreibeDatei(heim / "spiel" / "ovgame.exe",
                      "#!/bin/sh\necho gestartet >> '" + marke.string() + "'\n");
  fs::permissions(heim / "spiel" / "ovgame.exe", fs::perms::owner_all);
  test::schreibeDatei(heim / "gewaehlt.txt", (heim / "spiel").string());
  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(wd.warteAuf("return document.readyState === 'complete';"));
  wd.skript("window.__antworten = []; window.patcherAntwort = a => window.__antworten.push(a);");
  ASSERT_EQ(befehl(wd, 200, "ordner_waehlen")["ok"], true);

  wd.skript(
      "const rahmen = document.createElement('iframe'); rahmen.sandbox = 'allow-scripts';"
      "rahmen.srcdoc = '<p>fremd</p>'; rahmen.onload = () => { window.__rahmenDa = true; };"
      "document.body.appendChild(rahmen);");
  ASSERT_TRUE(wd.warteAuf("return window.__rahmenDa === true;"));
  wd.befehl("POST", "/frame", {{"id", 0}});
  EXPECT_EQ(wd.skript("return [origin, typeof window.webkit.messageHandlers.kelvora.postMessage];"),
            json({"null", "function"}));
  const json spielen = {{"id", 201}, {"befehl", "spielen"}, {"daten", json::object()}};
  wd.skript("window.webkit.messageHandlers.kelvora.postMessage(arguments[0]);", {spielen.dump()});
  wd.befehl("POST", "/frame/parent");

  // The page's own command comes after the frame's and is answered; by then
  // the frame's would have been too.
  EXPECT_EQ(befehl(wd, 203, "spielen")["ok"], true);
  EXPECT_TRUE(warte([&] { return fs::exists(marke); }));
  EXPECT_EQ(befehl(wd, 204, "start")["ok"], true);
  EXPECT_EQ(wd.skript("return window.__antworten.map(a => a.id).filter(id => id >= 200);"),
            json({200, 203, 204}));
  EXPECT_EQ(test::leseDatei(marke), "gestartet\n");
}

// A player's way through the page against a real signed release: it runs in
// the build with the test keys, their private halves in KELVORA_TEST_SCHLUESSEL.
class FensterSpielerweg : public FensterE2E {
 protected:
  void SetUp() override {
    const char* schluessel = std::getenv("KELVORA_TEST_SCHLUESSEL");
    ASSERT_FALSE(kern::eingebauteSchluessel[0].empty()) << "läuft nur im Build mit den Testschlüsseln";
    ASSERT_NE(schluessel, nullptr) << "braucht den Ordner der Testschlüssel in KELVORA_TEST_SCHLUESSEL";
    privat = std::string(schluessel) + "/haupt.key";
    FensterE2E::SetUp();
    if (HasFatalFailure()) return;
    umgebung["SSL_CERT_FILE"] = std::getenv("SSL_CERT_FILE") ? std::getenv("SSL_CERT_FILE") : "";
    // The game is a script here: started directly, it leaves a mark.
    test::schreibeDatei(heim / "spiel" / "ovgame.exe",
                        "#!/bin/sh\necho gestartet > '" + (heim / "gestartet").string() + "'\n");
    fs::permissions(heim / "spiel" / "ovgame.exe", fs::perms::owner_all);
    test::schreibeDatei(heim / "spiel" / "ovhost.txt", "alt\n");
    test::schreibeDatei(heim / "gewaehlt.txt", (heim / "spiel").string());
  }

  // Records every progress record while the page goes on showing it.
  static void fortschrittMitschreiben(test::WebDriver& wd) {
    wd.skript(
        "window.__fortschritt = []; const zeige = window.patcherFortschritt;"
        "window.patcherFortschritt = f => { window.__fortschritt.push(f); zeige(f); };");
  }

  static bool aktiv(test::WebDriver& wd, const std::string& id) {
    return wd.warteAuf("const k = document.getElementById('" + id + "'); return !k.hidden && !k.disabled;");
  }

  // The ZIP of the release under /<name>/, taken out of the served folder so
  // that a handler of the test's own serves it: its address path and bytes.
  std::pair<std::string, std::string> zipHeraus(const std::string& name) {
    for (const auto& eintrag : fs::directory_iterator(releases.ordner(name))) {
      if (eintrag.path().extension() != ".zip") continue;
      std::string inhalt = test::leseDatei(eintrag.path());
      fs::remove(eintrag.path());
      return {"/" + name + "/" + eintrag.path().filename().string(), inhalt};
    }
    return {};
  }

  std::string privat;
  test::Releaseserver releases;
};

TEST_F(FensterSpielerweg, FolderCheckUpdateUndoPlayAndClose) {
  releases.setzeHinweise("Neue Namen für die Inseln vor Almerund.\nTippfehler behoben.\n");
  const std::string url = releases.veroeffentliche("r1", privat);
  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {"--manifest-url", url}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(aktiv(wd, "btn-ordner"));
  fortschrittMitschreiben(wd);
  foto(wd, xvfb.anzeige(), "1-start");

  // Choosing the folder checks it at once: the file needs an update.
  wd.klicke("#btn-ordner");
  ASSERT_TRUE(aktiv(wd, "btn-aktualisieren")) << wd.text("#meldung");
  EXPECT_EQ(wd.skript("return document.getElementById('ordner').textContent;"), (heim / "spiel").string());
  const std::string tabelle = wd.skript("return document.getElementById('dateien').textContent;");
  EXPECT_NE(tabelle.find("ovhost.txt"), std::string::npos) << tabelle;
  EXPECT_NE(tabelle.find("Update verfügbar"), std::string::npos) << tabelle;
  // What the publisher says is new stands below the files, line by line.
  EXPECT_EQ(wd.text("#neuigkeiten-titel"), "Neu in 2026.12:");
  EXPECT_EQ(wd.skript("return document.getElementById('neuigkeiten-text').textContent;"),
            "Neue Namen für die Inseln vor Almerund.\nTippfehler behoben.");
  foto(wd, xvfb.anzeige(), "2-geprueft");

  // The update downloads with progress and replaces the file.
  wd.klicke("#btn-aktualisieren");
  ASSERT_TRUE(aktiv(wd, "btn-rueckgaengig")) << wd.text("#meldung");
  EXPECT_EQ(test::leseDatei(heim / "spiel" / "ovhost.txt"), "login.kelvora.example 7000\n");
  EXPECT_TRUE(wd.skript("return window.__fortschritt.some(f => f.gesamt > 0 && f.geladen === f.gesamt);"));
  EXPECT_NE(wd.text("#meldung").find("Fertig: Stand 2026.12 installiert."), std::string::npos)
      << wd.text("#meldung");
  // Installed, the release is no longer news.
  EXPECT_EQ(wd.skript("return document.getElementById('neuigkeiten').hidden;"), true);
  foto(wd, xvfb.anzeige(), "3-aktualisiert");

  // Undo puts the original back.
  wd.klicke("#btn-rueckgaengig");
  ASSERT_TRUE(wd.warteAuf("return document.getElementById('btn-rueckgaengig').disabled;"));
  ASSERT_TRUE(aktiv(wd, "btn-spielen"));
  EXPECT_EQ(test::leseDatei(heim / "spiel" / "ovhost.txt"), "alt\n");
  foto(wd, xvfb.anzeige(), "4-rueckgaengig");

  wd.klicke("#btn-spielen");
  EXPECT_TRUE(warte([&] { return fs::exists(heim / "gestartet"); }));

  // Closed while nothing runs, the window goes at once.
  ASSERT_TRUE(test::bitteSchliessen(xvfb.anzeige(), titel));
  EXPECT_TRUE(warte([&] { return !test::fensterDa(xvfb.anzeige(), titel); }));
}

// Closing while a check waits for a stalled server cancels the check; the
// window goes once the check has answered, and nothing was changed.
TEST_F(FensterSpielerweg, ClosingDuringTheCheckCancelsAndCloses) {
  std::atomic<bool> angefragt{false};
  releases.server().server().Get("/haengt/manifest.json", [&](const httplib::Request&, httplib::Response& r) {
    angefragt = true;
    releases.server().warteAufStopp();
    r.status = 503;
  });
  const std::string url = releases.server().adresse("/haengt/manifest.json");
  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {"--manifest-url", url}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(aktiv(wd, "btn-ordner"));
  wd.klicke("#btn-ordner");
  ASSERT_TRUE(warte([&] { return angefragt.load(); }));
  ASSERT_TRUE(test::bitteSchliessen(xvfb.anzeige(), titel));
  EXPECT_TRUE(warte([&] { return !test::fensterDa(xvfb.anzeige(), titel); }));
  EXPECT_EQ(test::leseDatei(heim / "spiel" / "ovhost.txt"), "alt\n");
}

// On a laptop's 1366 x 768 and on 800 x 600 the window fits the screen, the
// header keeps its title and picture at a lower height, and every button of
// the longest page (a patcher offer and a release, both with notes) can be
// scrolled to and is the element found at its own centre.
TEST_F(FensterSpielerweg, OnSmallScreensEveryButtonIsReachable) {
  const char* neu = std::getenv("KELVORA_TEST_NEUER_PATCHER");
  ASSERT_NE(neu, nullptr) << "braucht den neueren Patcher in KELVORA_TEST_NEUER_PATCHER";
  releases.setzeHinweise("Neue Namen für die Inseln vor Almerund.\nTippfehler behoben.\nEine dritte Zeile.\n",
                         "Zeigt beim Laden die Restzeit.\n");
  const std::string url =
      releases.veroeffentliche("r1", privat, test::PatcherAngebot{neu, test::versionVon(neu)});
  for (const auto& [breite, hoehe] : {std::pair{1366, 768}, std::pair{800, 600}}) {
    const std::string groesse = std::to_string(breite) + "x" + std::to_string(hoehe);
    SCOPED_TRACE(groesse);
    test::Xvfb klein(breite, hoehe);
    ASSERT_FALSE(klein.anzeige().empty());
    auto hier = umgebung;
    hier["DISPLAY"] = klein.anzeige();
    test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {"--manifest-url", url}, hier);
    ASSERT_TRUE(wd.bereit()) << wd.fehler();
    ASSERT_TRUE(aktiv(wd, "btn-ordner"));
    wd.klicke("#btn-ordner");
    ASSERT_TRUE(aktiv(wd, "btn-patcher")) << wd.text("#meldung");
    ASSERT_TRUE(wd.warteAuf("return !document.getElementById('neuigkeiten').hidden;"));

    const json fenster = wd.skript(
        "return {breite: window.outerWidth, hoehe: window.outerHeight, kopf: "
        "document.querySelector('.kopf').offsetHeight, titel: "
        "document.querySelector('.kopf h1').getBoundingClientRect().height > 0};");
    EXPECT_LE(fenster["breite"].get<int>(), breite) << fenster.dump();
    EXPECT_LE(fenster["hoehe"].get<int>(), hoehe) << fenster.dump();
    EXPECT_LT(fenster["kopf"].get<int>(), 210) << fenster.dump();
    EXPECT_TRUE(fenster["titel"].get<bool>()) << fenster.dump();
    foto(wd, klein.anzeige(), "klein-" + groesse);

    for (const char* id : {"btn-patcher", "btn-patcher-spaeter", "btn-ordner", "btn-pruefen",
                           "btn-aktualisieren", "btn-rueckgaengig", "btn-spielen", "lizenz-link"}) {
      SCOPED_TRACE(id);
      const json erreichbar = wd.skript(
          // Scrolled by whole pixels, a layout in fractions may leave a pixel below the view.
          "const k = document.getElementById(arguments[0]); k.scrollIntoView({block: 'nearest'});"
          "const r = k.getBoundingClientRect();"
          "const mitte = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);"
          "return {ok: r.width > 0 && r.top >= 0 && r.bottom <= innerHeight + 2 && r.left >= 0 && "
          "r.right <= innerWidth && (mitte === k || k.contains(mitte)), oben: r.top, unten: r.bottom, "
          "hoehe: innerHeight, mitte: mitte ? mitte.id || mitte.className : null, y: scrollY};",
          {id});
      EXPECT_EQ(erreichbar["ok"], true) << erreichbar.dump();
    }
  }
}

// A download that takes a few seconds shows, beside the bytes, its rate and
// the time left, measured by the program and drawn by the page.
TEST_F(FensterSpielerweg, ADownloadShowsItsRateAndTimeLeft) {
  // Four MiB that do not compress, so the ZIP stays that large.
  test::TempOrdner quelle;
  std::string gross(4 << 20, '\0');
  std::uint32_t saat = 7;
  for (char& c : gross) {
    saat = saat * 1103515245u + 12345u;
    c = static_cast<char>(saat >> 16);
  }
  test::schreibeDatei(quelle / "ovstr_us.txt", gross);
  test::schreibeDatei(quelle / "ovhost.txt", "neu\n");
  test::schreibeDatei(quelle / "hinweise.txt", "Die Inseln heißen jetzt wie im Original.\n");
  const std::string url =
      releases.paket("gross", privat,
                     {"--release", "2026.12", "--hinweise", (quelle / "hinweise.txt").string(),
                      (quelle / "ovstr_us.txt").string(), (quelle / "ovhost.txt").string()});
  // The ZIP goes out at about 1.25 MiB a second, 64 KiB at a time.
  const auto [pfad, inhalt] = zipHeraus("gross");
  ASSERT_FALSE(inhalt.empty());
  releases.server().server().Get(pfad, [inhalt](const httplib::Request&, httplib::Response& r) {
    r.set_content_provider(
        inhalt.size(), "application/zip", [inhalt](std::size_t offset, std::size_t, httplib::DataSink& s) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return s.write(inhalt.data() + offset, std::min<std::size_t>(65536, inhalt.size() - offset));
        });
  });

  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {"--manifest-url", url}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(aktiv(wd, "btn-ordner"));
  fortschrittMitschreiben(wd);
  wd.klicke("#btn-ordner");
  ASSERT_TRUE(aktiv(wd, "btn-aktualisieren")) << wd.text("#meldung");
  wd.klicke("#btn-aktualisieren");
  ASSERT_TRUE(wd.warteAuf("return window.__fortschritt.some(f => f.rest > 0 && f.geladen > f.gesamt / 3);"))
      << wd.text("#meldung");
  const std::string text = wd.skript("return document.getElementById('fortschritt-text').textContent;");
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"([0-9,]+ MB von [0-9,]+ MB \([0-9]+ %\) · [0-9,.]+ (KB|MB)/s · noch 0:0[0-9])")))
      << text;
  foto(wd, xvfb.anzeige(), "seite-download");
  ASSERT_TRUE(aktiv(wd, "btn-rueckgaengig")) << wd.text("#meldung");
  EXPECT_EQ(test::leseDatei(heim / "spiel" / "ovstr_us.txt"), gross);
}

// The player cancels an update whose download has stalled half-way: the page
// says it was cancelled, and neither the client folder nor the settings have
// changed.
TEST_F(FensterSpielerweg, CancelWhileTheDownloadStallsChangesNothing) {
  const std::string url = releases.veroeffentliche("r1", privat);
  // The ZIP leaves the served folder; a handler of our own sends half of it
  // and then holds the connection until the server stops.
  const auto [pfad, inhalt] = zipHeraus("r1");
  ASSERT_FALSE(inhalt.empty());
  releases.server().server().Get(pfad, [&, inhalt](const httplib::Request&, httplib::Response& r) {
    r.set_content_provider(inhalt.size(), "application/octet-stream",
                           [&, inhalt](std::size_t offset, std::size_t, httplib::DataSink& s) {
                             if (offset == 0) return s.write(inhalt.data(), inhalt.size() / 2);
                             releases.server().warteAufStopp();
                             return false;
                           });
  });

  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {"--manifest-url", url}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(aktiv(wd, "btn-ordner"));
  fortschrittMitschreiben(wd);
  wd.klicke("#btn-ordner");
  ASSERT_TRUE(aktiv(wd, "btn-aktualisieren")) << wd.text("#meldung");
  const test::Stand vorher = test::abdruck(heim / "spiel");
  const fs::path einstellungen = heim / "konfig" / "KelvoraGermany" / "patcher.json";
  const std::string einstellungenVorher = test::leseDatei(einstellungen);

  wd.klicke("#btn-aktualisieren");
  ASSERT_TRUE(wd.warteAuf("return window.__fortschritt.some(f => f.geladen > 0);")) << wd.text("#meldung");
  ASSERT_TRUE(aktiv(wd, "btn-abbrechen"));
  foto(wd, xvfb.anzeige(), "5-download-stockt");
  wd.klicke("#btn-abbrechen");

  // The run answers, the page is idle again and says how it ended.
  ASSERT_TRUE(aktiv(wd, "btn-aktualisieren")) << wd.text("#meldung");
  EXPECT_TRUE(wd.skript("return document.getElementById('btn-abbrechen').hidden;"));
  EXPECT_NE(wd.text("#meldung").find("abgebrochen. Es wurde nichts geändert"), std::string::npos)
      << wd.text("#meldung");
  foto(wd, xvfb.anzeige(), "6-abgebrochen");
  EXPECT_EQ(test::abdruck(heim / "spiel"), vorher);
  EXPECT_EQ(test::leseDatei(einstellungen), einstellungenVorher);
}

// Closing while the files are being replaced is refused: the window tells
// the player to wait and stays open. Once the run has ended, a close closes.
TEST_F(FensterSpielerweg, ClosingWhileFilesAreReplacedKeepsTheWindowOpen) {
  const std::string url = releases.veroeffentliche("r1", privat);
  const fs::path marke = heim / "weiter";
  umgebung["KELVORA_TEST_HALT_ORDNER"] = (heim / "spiel").string();
  umgebung["KELVORA_TEST_HALT_DATEI"] = marke.string();
  test::WebDriver wd(KELVORA_FENSTER_TESTLAUF, {"--manifest-url", url}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(aktiv(wd, "btn-ordner"));
  wd.klicke("#btn-ordner");
  ASSERT_TRUE(aktiv(wd, "btn-aktualisieren")) << wd.text("#meldung");
  wd.klicke("#btn-aktualisieren");
  ASSERT_TRUE(warte([&] { return fs::exists(marke.string() + ".angehalten"); })) << wd.text("#meldung");

  // The information box comes up in front of the window, which stays.
  const std::string box = "Kelvora-Patcher";
  ASSERT_TRUE(test::bitteSchliessen(xvfb.anzeige(), titel));
  ASSERT_TRUE(warte([&] { return test::fensterDa(xvfb.anzeige(), box); }));
  foto(wd, xvfb.anzeige(), "7-schliessen-verweigert");
  EXPECT_TRUE(test::fensterDa(xvfb.anzeige(), titel));
  ASSERT_TRUE(test::bitteSchliessen(xvfb.anzeige(), box));
  ASSERT_TRUE(warte([&] { return !test::fensterDa(xvfb.anzeige(), box); }));
  EXPECT_TRUE(test::fensterDa(xvfb.anzeige(), titel));

  // The run goes on to its end and the page reports it.
  test::schreibeDatei(marke, "");
  ASSERT_TRUE(aktiv(wd, "btn-rueckgaengig")) << wd.text("#meldung");
  EXPECT_EQ(test::leseDatei(heim / "spiel" / "ovhost.txt"), "login.kelvora.example 7000\n");
  EXPECT_NE(wd.text("#meldung").find("Fertig: Stand 2026.12 installiert."), std::string::npos)
      << wd.text("#meldung");
  EXPECT_TRUE(test::fensterDa(xvfb.anzeige(), titel));

  // Now a close closes.
  ASSERT_TRUE(test::bitteSchliessen(xvfb.anzeige(), titel));
  EXPECT_TRUE(warte([&] { return !test::fensterDa(xvfb.anzeige(), titel); }));
}

// An offered newer patcher replaces the running one from the page; the new
// version starts in its place with the same arguments and clears the old one
// away, and the client files stay as they were.
TEST_F(FensterSpielerweg, PatcherOfferReplacesTheProgramAndRestartsIt) {
  const char* neu = std::getenv("KELVORA_TEST_NEUER_PATCHER");
  ASSERT_NE(neu, nullptr) << "braucht den neueren Patcher in KELVORA_TEST_NEUER_PATCHER";
  const std::string neueVersion = test::versionVon(neu);
  releases.setzeHinweise("", "Zeigt beim Laden die Restzeit.\n");
  const std::string url = releases.veroeffentliche("r1", privat, test::PatcherAngebot{neu, neueVersion});
  // A copy of its own, as the replacement changes the executable's file.
  const fs::path exe = heim / "kelvora-patcher";
  fs::copy_file(KELVORA_FENSTER_TESTLAUF, exe);

  test::WebDriver wd(exe.string(), {"--manifest-url", url}, umgebung);
  ASSERT_TRUE(wd.bereit()) << wd.fehler();
  ASSERT_TRUE(aktiv(wd, "btn-ordner"));
  wd.klicke("#btn-ordner");
  ASSERT_TRUE(aktiv(wd, "btn-patcher")) << wd.text("#meldung");
  EXPECT_NE(wd.text("#patcher-update-text").find("Neue Patcher-Version " + neueVersion), std::string::npos)
      << wd.text("#patcher-update-text");
  EXPECT_EQ(wd.text("#patcher-neuigkeiten-titel"), "Neu in Version " + neueVersion + ":");
  EXPECT_EQ(wd.text("#patcher-neuigkeiten-text"), "Zeigt beim Laden die Restzeit.");
  foto(wd, xvfb.anzeige(), "8-patcher-angebot");
  wd.klicke("#btn-patcher");

  // The new version's window comes up and the old one's goes.
  const std::string neuerTitel = "Kelvora Revidur – Patcher " + neueVersion;
  ASSERT_TRUE(warte([&] { return test::fensterDa(xvfb.anzeige(), neuerTitel); }));
  EXPECT_TRUE(warte([&] { return !test::fensterDa(xvfb.anzeige(), titel); }));
  EXPECT_EQ(test::fuehreAus(exe, {"--version"}).aus,
            std::string(kern::ProbeAntwortPraefix) + neueVersion + "\n");
  EXPECT_EQ(test::leseDatei(exe), test::leseDatei(neu));
  // Told so at its start, the new version names itself once on its page.
  EXPECT_TRUE(warte([&] { return laeuftMit(exe, "--nach-selbst-update"); }));
  bildDerAnzeige(xvfb.anzeige(), "9-nach-selbst-update");
  EXPECT_TRUE(warte([&] { return !fs::exists(exe.string() + ".alt"); }));
  EXPECT_EQ(test::leseDatei(heim / "spiel" / "ovhost.txt"), "alt\n");

  ASSERT_TRUE(test::bitteSchliessen(xvfb.anzeige(), neuerTitel));
  EXPECT_TRUE(warte([&] { return !test::fensterDa(xvfb.anzeige(), neuerTitel); }));
}

// A window run with a bad option shows the error in a message box and ends
// with 2 once the player has read it.
TEST_F(FensterE2E, AnOptionErrorAppearsInAMessage) {
  std::vector<std::string> args = {"-i"};
  for (const auto& [name, wert] : umgebung) args.push_back(name + "=" + wert);
  args.insert(args.end(), {"PATH=/usr/bin:/bin", KELVORA_PATCHER_EXE, "--unbekannt"});
  std::atomic<int> code{-1};
  std::thread lauf([&] { code = test::fuehreAus("/usr/bin/env", args).code; });
  const bool box = warte([&] { return test::fensterDa(xvfb.anzeige(), "Kelvora-Patcher"); });
  if (box) {
    EXPECT_TRUE(test::bitteSchliessen(xvfb.anzeige(), "Kelvora-Patcher"));
  }
  lauf.join();
  EXPECT_TRUE(box);
  EXPECT_EQ(code.load(), 2);
}

// Once the message box has painted (its light background), a picture of the
// whole screen goes to KELVORA_BILDER.
void boxFoto(const std::string& anzeige, const std::string& name) {
  if (std::getenv("KELVORA_BILDER") == nullptr) return;
  warte([&] {
    const auto farbe = test::bildpunkt(anzeige, "Kelvora-Patcher", 5, 5);
    return farbe && (*farbe)[0] > 200;
  });
  bildDerAnzeige(anzeige, name);
}

// The ids of the web processes started for the window run whose home is `heim`.
std::vector<pid_t> webProzesse(const fs::path& heim) {
  std::vector<pid_t> ids;
  const std::string eigenesHeim = "HOME=" + heim.string();
  for (const auto& eintrag : fs::directory_iterator("/proc")) {
    const std::string name = eintrag.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string comm;
    std::string umgebung;
    try {
      comm = test::leseDatei(eintrag.path() / "comm");
      umgebung = test::leseDatei(eintrag.path() / "environ");
    } catch (const std::exception&) {
      continue;  // gone meanwhile
    }
    if (!comm.starts_with("WebKitWebProces")) continue;
    std::string::size_type anfang = 0;
    for (auto ende = umgebung.find('\0'); ende != std::string::npos; ende = umgebung.find('\0', anfang)) {
      if (umgebung.compare(anfang, ende - anfang, eigenesHeim) == 0) ids.push_back(std::stoi(name));
      anfang = ende + 1;
    }
  }
  return ids;
}

// The number of threads of the process `pid`; 0 once it is gone.
int fadenzahl(pid_t pid) {
  std::error_code fehler;
  int anzahl = 0;
  for (fs::directory_iterator i("/proc/" + std::to_string(pid) + "/task", fehler), ende; !fehler && i != ende;
       i.increment(fehler)) {
    ++anzahl;
  }
  return anzahl;
}

// Whether the page shows in the window: the sky of its header is bright
// where the window and the web view alone are the page's dark background.
bool seiteGemalt(const std::string& anzeige) {
  const auto farbe = test::bildpunkt(anzeige, titel, 40, 40);
  return farbe && (*farbe)[0] + (*farbe)[1] + (*farbe)[2] > 150;
}

// A page whose process dies is loaded once more in a new one; when that one
// dies too, a box says so and the window closes, and the run ends with an
// error. Each process is killed only once it has started up: WebKit itself
// gives up when a helper process dies while it is still being started.
TEST_F(FensterE2E, ACrashedPageIsReloadedOnce) {
  std::vector<std::string> args = {"-i"};
  for (const auto& [name, wert] : umgebung) args.push_back(name + "=" + wert);
  args.insert(args.end(), {"PATH=/usr/bin:/bin", KELVORA_PATCHER_EXE});
  std::atomic<int> code{-1};
  std::thread lauf([&] { code = test::fuehreAus("/usr/bin/env", args).code; });
  const std::string anzeige = xvfb.anzeige();

  EXPECT_TRUE(warte([&] { return seiteGemalt(anzeige); }));
  const std::vector<pid_t> erster = webProzesse(heim.pfad());
  EXPECT_EQ(erster.size(), 1U);
  for (pid_t p : erster) ::kill(p, SIGKILL);

  // The page is loaded in a new web process, which is let start up fully
  // (it runs its own threads by then) before it is killed too.
  std::vector<pid_t> zweiter;
  EXPECT_TRUE(warte([&] {
    zweiter = webProzesse(heim.pfad());
    return zweiter.size() == 1 && zweiter != erster && fadenzahl(zweiter[0]) >= 8;
  }));
  // A started process has not necessarily painted the page yet.
  EXPECT_TRUE(warte([&] { return seiteGemalt(anzeige); }));
  EXPECT_FALSE(test::fensterDa(anzeige, "Kelvora-Patcher"));

  for (pid_t p : zweiter) ::kill(p, SIGKILL);
  const bool box = warte([&] { return test::fensterDa(anzeige, "Kelvora-Patcher"); });
  if (box) boxFoto(anzeige, "seite-abgestuerzt");
  if (box) {
    EXPECT_TRUE(test::bitteSchliessen(anzeige, "Kelvora-Patcher"));
  }
  lauf.join();
  EXPECT_TRUE(box);
  EXPECT_FALSE(test::fensterDa(anzeige, titel));
  EXPECT_EQ(code.load(), 2);
}

// Started from the desktop, a player reads no standard error: with GTK there
// and WebKitGTK missing, what to install (or --konsole) comes up in a box, and
// the run ends with 3 once it is closed.
TEST_F(FensterE2E, WithoutWebKitAMessageSaysWhatIsMissing) {
  test::TempOrdner bibliotheken;
  // An unloadable file under the web view library's name, found first.
  test::schreibeDatei(bibliotheken / "libwebkit2gtk-4.1.so.0", "");
  std::vector<std::string> args = {"-i"};
  for (const auto& [name, wert] : umgebung) args.push_back(name + "=" + wert);
  args.insert(args.end(),
              {"PATH=/usr/bin:/bin", "LD_LIBRARY_PATH=" + bibliotheken.pfad().string(), KELVORA_PATCHER_EXE});
  test::Lauf lauf;
  std::thread start([&] { lauf = test::fuehreAus("/usr/bin/env", args); });
  const bool box = warte([&] { return test::fensterDa(xvfb.anzeige(), "Kelvora-Patcher"); });
  if (box) boxFoto(xvfb.anzeige(), "ohne-webkit");
  if (box) {
    EXPECT_TRUE(test::bitteSchliessen(xvfb.anzeige(), "Kelvora-Patcher"));
  }
  start.join();
  EXPECT_TRUE(box);
  EXPECT_EQ(lauf.code, 3);
  EXPECT_NE(lauf.fehler.find("libwebkit2gtk-4.1.so.0 nicht ladbar"), std::string::npos) << lauf.fehler;
}

// Where the web view cannot keep its data (a file lies where its folder
// belongs), the window says that WebKitGTK failed, in a box and on standard
// error, and the run ends with an error.
TEST_F(FensterE2E, AWebViewThatCannotBeEmbeddedIsNamedWebKitGTK) {
  fs::create_directories(heim / "konfig" / "KelvoraGermany");
  test::schreibeDatei(heim / "konfig" / "KelvoraGermany" / "webkitgtk", "");
  std::vector<std::string> args = {"-i"};
  for (const auto& [name, wert] : umgebung) args.push_back(name + "=" + wert);
  args.insert(args.end(), {"PATH=/usr/bin:/bin", KELVORA_PATCHER_EXE});
  test::Lauf lauf;
  std::thread start([&] { lauf = test::fuehreAus("/usr/bin/env", args); });
  const bool box = warte([&] { return test::fensterDa(xvfb.anzeige(), "Kelvora-Patcher"); });
  if (box) {
    EXPECT_TRUE(test::bitteSchliessen(xvfb.anzeige(), "Kelvora-Patcher"));
  }
  start.join();
  EXPECT_TRUE(box);
  EXPECT_EQ(lauf.code, 2);
  EXPECT_NE(lauf.fehler.find("WebKitGTK konnte nicht eingebettet werden: "), std::string::npos)
      << lauf.fehler;
  EXPECT_EQ(lauf.fehler.find("WebView2"), std::string::npos) << lauf.fehler;
}

// Without the window's libraries the window run says what to install and
// ends with 3, while the console run works on the same system.
TEST(FensterOhneBibliotheken, WindowRunEndsWith3AndConsoleRunWorks) {
  test::TempOrdner ordner;
  // An unloadable file under the web view library's name, found first.
  test::schreibeDatei(ordner / "libwebkit2gtk-4.1.so.0", "");
  const std::string pfad = ordner.pfad().string();
  // A display that names no server: the window tests beside this one start
  // their virtual displays from :0 upwards, and one there would show a box.
  const std::string lauf = "LD_LIBRARY_PATH=" + pfad + " DISPLAY=:65535 exec " + KELVORA_PATCHER_EXE;

  test::Lauf fenster = test::fuehreAus("/bin/sh", {"-c", lauf});
  EXPECT_EQ(fenster.code, 3);
  EXPECT_NE(fenster.fehler.find("Für die Fensteroberfläche braucht der Patcher GTK 3 und WebKitGTK 4.1"),
            std::string::npos)
      << fenster.fehler;
  EXPECT_NE(fenster.fehler.find("libwebkit2gtk-4.1.so.0 nicht ladbar"), std::string::npos) << fenster.fehler;
  EXPECT_NE(fenster.fehler.find("mit --konsole starten"), std::string::npos);

  test::Lauf version = test::fuehreAus("/bin/sh", {"-c", lauf + " --version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.aus, "Kelvora-Patcher 1.0.0\n");
  test::Lauf konsole = test::fuehreAus("/bin/sh", {"-c", lauf + " --konsole --pruefen --rueckgaengig"});
  EXPECT_EQ(konsole.code, 2);
  EXPECT_NE(konsole.aus.find("--rueckgaengig und --pruefen schließen sich aus"), std::string::npos);

  // The executable is not linked against any of them.
  test::Lauf ldd = test::fuehreAus("/usr/bin/ldd", {KELVORA_PATCHER_EXE});
  ASSERT_EQ(ldd.code, 0);
  for (const char* name : {"libgtk", "libwebkit", "libglib", "libgobject", "libgdk"}) {
    EXPECT_EQ(ldd.aus.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace kelvora
