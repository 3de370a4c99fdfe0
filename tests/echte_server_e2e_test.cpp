// The real patcher of a keyed build against the servers and proxies that
// publishers and players really run, all on 127.0.0.1 with the test CA:
// Debian's nginx (HTTP/2 with gzip, a cache in front of an origin, a chain of
// redirects on one host) and squid (basic authentication, a refused CONNECT),
// a proxy that is down, and NO_PROXY in its forms. Every row checks the exit
// code and, after an update, the client files byte for byte; after a failure,
// the message and that the folder is byte for byte as before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hilfe/client_ordner.hpp"
#include "hilfe/dienst.hpp"
#include "hilfe/nginx.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/squid.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/trennstelle.hpp"
#include "hilfe/vertrauen.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/zeit.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;
using Dateien = std::vector<std::pair<std::string, std::string>>;

// A release as the real tool packs it.
struct Release {
  std::string name;
  Dateien dateien;
  fs::path ordner;  // manifest.json, manifest.json.sig and the ZIP
  kern::Manifest manifest;
};

// Text that gzip shrinks a lot, and one file of letters in no order, large
// enough that its ZIP fills the download buffer many times over.
Dateien dateienVon(const std::string& release) {
  std::string gross;
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 160000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    gross += static_cast<char>('a' + x % 26);
  }
  std::string lexikon;
  for (int i = 0; i < 2000; ++i)
    lexikon += "Eintrag " + std::to_string(i) + ": übersetzt für " + release + "\n";
  return {{"ovlex_us.txt", lexikon},
          {"ovrun_us.txt", gross},
          {"ovhost.txt", "login.kelvora.example\n"},
          {"ovstr_us.txt", "Zeichenketten von " + release + "\n"}};
}

// The ports of the servers, each a fresh one of 127.0.0.1.
struct Ports {
  int direkt = test::freierPort();       // nginx: HTTP/2, gzip, redirects
  int ursprung = test::freierPort();     // nginx: the origin behind the cache, plain HTTP
  int cache = test::freierPort();        // nginx: the cache in front of it
  int anmeldung = test::freierPort();    // squid: basic authentication
  int ohneConnect = test::freierPort();  // squid: refuses CONNECT
  int tot = test::freierPort();          // nothing listens here
  int langsam = test::freierPort();      // nginx: slow, without compression, ranges welcome
  int portal = test::freierPort();       // nginx: a network's login page, an empty answer, a busy server
};

// The user's password holds what an address must encode: "@", ":" and an umlaut.
const std::string benutzer = "spieler";
const std::string passwort = "p@ss:wörd";
const std::string passwortKodiert = "p%40ss%3Aw%C3%B6rd";

class EchteServerE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* schluessel = std::getenv("KELVORA_TEST_SCHLUESSEL");
    if (kern::eingebauteSchluessel[0].empty() || schluessel == nullptr) return;
    try {
      s_ = new Gemeinsam(std::string(schluessel) + "/haupt.key");
    } catch (const std::exception& e) {
      startfehler_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(kern::eingebauteSchluessel[0].empty()) << "runs only in the build with the test keys";
    ASSERT_NE(std::getenv("KELVORA_TEST_SCHLUESSEL"), nullptr)
        << "a keyed test build needs KELVORA_TEST_SCHLUESSEL";
    ASSERT_NE(s_, nullptr) << startfehler_;
  }

  // Everything the rows share, made once: two releases, nginx and squid.
  struct Gemeinsam {
    explicit Gemeinsam(const std::string& key) : vorige(paket("2026.11-e2e", key)) {
      // Signed a second later, as a next release is.
      while (kern::jetztRfc3339() == vorige.manifest.Created) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      neue = paket("2026.12-e2e", key);
      test::vertrauteTestCA();
      for (const fs::path& p : {wurzel.pfad(), wurzel / "direkt", wurzel / "ursprung"}) {
        fs::create_directories(p);
        test::freigebenZumLesen(p);
      }
      fs::copy(neue.ordner, wurzel / "direkt" / "r");
      fs::copy(vorige.ordner, wurzel / "ursprung" / "r");
      nginx = std::make_unique<test::Nginx>(
          test::vertrauteTestCA(), nginxKonfig(),
          std::vector{ports.direkt, ports.ursprung, ports.cache, ports.langsam, ports.portal});
      test::schreibeDatei(squidOrdner / "passwoerter",
                          benutzer + ":" + ausfuehren("/usr/bin/openssl", {"passwd", "-apr1", passwort}));
      test::freigebenZumLesen(squidOrdner.pfad());
      squid = std::make_unique<test::Squid>(squidKonfig(), std::vector{ports.anmeldung, ports.ohneConnect});
    }

    Release paket(const std::string& name, const std::string& key) {
      Release r{name, dateienVon(name), werkstatt / name, {}};
      fs::create_directories(werkstatt / ("quellen-" + name));
      std::vector<std::string> args = {"paket", "--privat", key, "--release", name, "--ausgabe", r.ordner};
      for (const auto& [datei, inhalt] : r.dateien) {
        test::schreibeDatei(werkstatt / ("quellen-" + name) / datei, inhalt);
        args.push_back(werkstatt / ("quellen-" + name) / datei);
      }
      const test::Lauf lauf = test::fuehreAus(KELVORA_RELEASE_EXE, args);
      if (lauf.code != 0) throw std::runtime_error("paket: " + lauf.fehler);
      r.manifest = kern::ParseManifest(test::leseDatei(r.ordner / "manifest.json")).value();
      return r;
    }

    static std::string ausfuehren(const std::string& programm, const std::vector<std::string>& args) {
      const test::Lauf lauf = test::fuehreAus(programm, args);
      if (lauf.code != 0) throw std::runtime_error(programm + ": " + lauf.fehler);
      return lauf.aus;
    }

    // nginx as publishers run it: gzip for every type (Debian's default is on,
    // for HTML), without Vary, and a cache that keys on the address alone.
    std::string nginxKonfig() const {
      return test::setzeEin(
          "  gzip on;\n"
          "  gzip_types *;\n"
          "  gzip_min_length 1;\n"
          "  gzip_vary off;\n"
          "  proxy_cache_path {ordner}/cache keys_zone=kelvora:1m;\n"
          "  server {\n"
          "    listen 127.0.0.1:{direkt} ssl http2;\n"
          "    root {www}/direkt;\n"
          "    absolute_redirect off;\n"
          "    location /start/ { rewrite ^/start/(.*)$ /halb/$1 redirect; }\n"
          "    location ~ ^/halb/(.*)$ { return 307 /umweg/$1; }\n"
          "    location /umweg/ { rewrite ^/umweg/(.*)$ https://$host:$server_port/r/$1 permanent; }\n"
          "  }\n"
          "  server {\n"
          "    listen 127.0.0.1:{ursprung};\n"
          "    root {www}/ursprung;\n"
          "  }\n"
          "  log_format bereiche '$status|$http_range|$http_if_range';\n"
          "  server {\n"
          "    listen 127.0.0.1:{langsam} ssl;\n"
          "    root {www}/direkt;\n"
          "    gzip off;\n"
          "    limit_rate 256k;\n"
          "    access_log {ordner}/bereiche.log bereiche;\n"
          "  }\n"
          "  server {\n"
          "    listen 127.0.0.1:{portal} ssl;\n"
          "    location /leer/ { return 200 ''; }\n"
          "    location /besetzt/ { add_header Retry-After 300 always; return 503; }\n"
          "    location / {\n"
          "      default_type text/html;\n"
          "      return 200 '<!DOCTYPE html><html><head><title>WLAN-Anmeldung</title></head>"
          "<body><form method=\"post\">Bitte Zimmernummer eingeben</form></body></html>';\n"
          "    }\n"
          "  }\n"
          "  server {\n"
          "    listen 127.0.0.1:{cache} ssl http2;\n"
          "    gzip off;\n"
          "    location / {\n"
          "      proxy_pass http://127.0.0.1:{ursprung};\n"
          "      proxy_http_version 1.1;\n"
          "      proxy_cache kelvora;\n"
          "      proxy_cache_valid 200 1h;\n"
          "      add_header X-Cache-Status $upstream_cache_status;\n"
          "    }\n"
          "  }\n",
          {{"direkt", std::to_string(ports.direkt)},
           {"ursprung", std::to_string(ports.ursprung)},
           {"cache", std::to_string(ports.cache)},
           {"langsam", std::to_string(ports.langsam)},
           {"portal", std::to_string(ports.portal)},
           {"www", wurzel.pfad().string()}});
    }

    // One port asks for a password, the other refuses every tunnel.
    std::string squidKonfig() const {
      return test::setzeEin(
          "http_port 127.0.0.1:{anmeldung} name=anmeldung\n"
          "http_port 127.0.0.1:{ohneConnect} name=ohneconnect\n"
          "auth_param basic program /usr/lib/squid/basic_ncsa_auth {passwoerter}\n"
          "auth_param basic children 1 startup=1 idle=1\n"
          "auth_param basic realm kelvora\n"
          "acl anmeldung myportname anmeldung\n"
          "acl ohneconnect myportname ohneconnect\n"
          "acl angemeldet proxy_auth REQUIRED\n"
          "acl CONNECT method CONNECT\n"
          "http_access deny ohneconnect CONNECT\n"
          "http_access allow anmeldung angemeldet\n"
          "http_access deny all\n",
          {{"anmeldung", std::to_string(ports.anmeldung)},
           {"ohneConnect", std::to_string(ports.ohneConnect)},
           {"passwoerter", (squidOrdner / "passwoerter").string()}});
    }

    test::TempOrdner werkstatt;
    Release vorige;
    Release neue;
    Ports ports;
    test::TempOrdner wurzel;
    test::TempOrdner squidOrdner;
    std::unique_ptr<test::Nginx> nginx;
    std::unique_ptr<test::Squid> squid;
  };
  static Gemeinsam* s_;
  static inline std::string startfehler_;

  static std::string url(int port, const std::string& pfad = "/r/manifest.json",
                         const std::string& host = "127.0.0.1") {
    return "https://" + host + ":" + std::to_string(port) + pfad;
  }

  // A request as a browser sends it (gzip welcome), past every proxy: the
  // response headers, names in lower case.
  static std::map<std::string, std::string> browserAbruf(const std::string& adresse, bool gzip = true) {
    std::vector<std::string> args = {"-sS", "--noproxy", "*",  "--cacert", std::getenv("SSL_CERT_FILE"),
                                     "-D",  "-",         "-o", "/dev/null"};
    if (gzip) args.insert(args.end(), {"-H", "Accept-Encoding: gzip"});
    args.push_back(adresse);
    const test::Lauf lauf = test::fuehreAus("/usr/bin/curl", args);
    EXPECT_EQ(lauf.code, 0) << lauf.fehler;
    std::map<std::string, std::string> kopf;
    std::istringstream zeilen(lauf.aus);
    for (std::string zeile; std::getline(zeilen, zeile);) {
      const auto doppelpunkt = zeile.find(':');
      if (doppelpunkt == std::string::npos) continue;
      std::string name = zeile.substr(0, doppelpunkt);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string wert = zeile.substr(doppelpunkt + 1);
      while (!wert.empty() && (wert.front() == ' ')) wert.erase(0, 1);
      while (!wert.empty() && (wert.back() == '\r' || wert.back() == ' ')) wert.pop_back();
      kopf[name] = wert;
    }
    return kopf;
  }
};

EchteServerE2E::Gemeinsam* EchteServerE2E::s_ = nullptr;

// The files of a release on the server.
std::vector<std::string> serverDateien(const Release& r) {
  return {"manifest.json", "manifest.json.sig", r.manifest.Zip.Name};
}

// How nginx logs the patcher's requests that it answered gzipped (see Nginx::zugriffe).
const std::string patcherGzip = "|Kelvora-Patcher/" + std::string(kern::PatcherVersion) + "|gzip|";

// One patcher run in a fresh client folder with the given proxy variables
// (both spellings, so the test's own loopback exceptions do not count).
struct Zeile {
  std::string name;
  std::string manifestURL;
  std::string proxy;        // HTTPS_PROXY; empty: none
  std::string ausnahmen;    // NO_PROXY
  const Release* erwartet;  // the release installed; none: the run fails
  std::string fehler;       // then its message, without "FEHLER: "
};

class Umgebung {
 public:
  explicit Umgebung(const std::map<std::string, std::string>& werte) {
    for (const auto& [name, wert] : werte) {
      if (const char* alt = std::getenv(name.c_str()))
        alt_[name] = alt;
      else
        alt_[name] = std::nullopt;
      ::setenv(name.c_str(), wert.c_str(), 1);
    }
  }
  ~Umgebung() {
    for (const auto& [name, wert] : alt_) {
      if (wert)
        ::setenv(name.c_str(), wert->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  Umgebung(const Umgebung&) = delete;
  Umgebung& operator=(const Umgebung&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> alt_;
};

// How far a broken download got depends on the timing; the rest is fixed.
std::string ohneDauer(const std::string& text) {
  return std::regex_replace(text, std::regex("nach [0-9]+ von"), "nach … von");
}

void pruefeZeile(const Zeile& z) {
  SCOPED_TRACE(z.name);
  test::TempOrdner tmp;
  const fs::path ordner = tmp / "Orvandel";
  fs::create_directories(ordner);
  test::schreibeDatei(ordner / "ovgame.exe", "MZ spiel");
  test::schreibeDatei(ordner / "ovlex_us.txt", "Lexicon, English\n");
  const test::Stand vorher = test::standVon(ordner);

  test::Lauf lauf;
  {
    Umgebung umgebung({{"HTTPS_PROXY", z.proxy},
                       {"https_proxy", z.proxy},
                       {"NO_PROXY", z.ausnahmen},
                       {"no_proxy", z.ausnahmen}});
    lauf = test::fuehreAus(KELVORA_PATCHER_EXE, {"--konsole", "--konfig", tmp / "patcher.json", "--ordner",
                                                 ordner, "--manifest-url", z.manifestURL});
  }
  const test::Stand nachher = test::standVon(ordner);
  if (z.erwartet != nullptr) {
    EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
    EXPECT_NE(lauf.aus.find("Fertig: Stand " + z.erwartet->name + " installiert.\n"), std::string::npos)
        << lauf.aus;
    for (const auto& [name, inhalt] : z.erwartet->dateien) {
      ASSERT_TRUE(nachher.contains(name)) << name;
      EXPECT_TRUE(nachher.at(name) == inhalt) << name << " differs";
    }
    EXPECT_EQ(nachher.at("ovgame.exe"), vorher.at("ovgame.exe"));
  } else {
    EXPECT_EQ(lauf.code, 2) << lauf.aus;
    const std::string fehler = lauf.aus.substr(std::min(lauf.aus.find("FEHLER: "), lauf.aus.size()));
    EXPECT_EQ(ohneDauer(fehler), "FEHLER: " + z.fehler + "\n") << lauf.aus;
    EXPECT_EQ(nachher, vorher);
  }
  EXPECT_EQ(lauf.fehler, "");
}

TEST_F(EchteServerE2E, NginxServesOverHttp2WithGzipAndRedirects) {
  // The servers really answer as the rows assume: HTTP/2, and gzip to whoever asks.
  const auto kopf = browserAbruf(url(s_->ports.direkt, "/r/manifest.json.sig"));
  EXPECT_EQ(kopf.count("content-encoding"), 1u);
  EXPECT_EQ(kopf.at("content-encoding"), "gzip");

  const Zeile zeilen[] = {
      {"HTTP/2 with gzip", url(s_->ports.direkt), "", "", &s_->neue, ""},
      {"redirect chain on one host: 302, 307, 301", url(s_->ports.direkt, "/start/manifest.json"), "", "",
       &s_->neue, ""},
  };
  for (const Zeile& z : zeilen) pruefeZeile(z);

  // The patcher spoke HTTP/2 and took every file gzipped.
  const std::string log = s_->nginx->zugriffe();
  for (const std::string& datei : serverDateien(s_->neue)) {
    EXPECT_NE(log.find("GET /r/" + datei + " HTTP/2.0" + patcherGzip + "-\n"), std::string::npos) << log;
  }
}

// nginx's defaults let a cache store the gzip answer a browser asked for and
// hand it to everyone. The patcher takes it, and the publisher's check sees
// the cache still serving the previous release after the next upload.
TEST_F(EchteServerE2E, CachePrimedByAGzipClientStillServesEveryPlayer) {
  const Release& vorige = s_->vorige;
  for (const std::string& datei : serverDateien(vorige)) {
    browserAbruf(url(s_->ports.cache, "/r/" + datei));
    // Now even a client that asks for no compression gets the stored gzip.
    const auto kopf = browserAbruf(url(s_->ports.cache, "/r/" + datei), false);
    EXPECT_EQ(kopf.count("content-encoding") ? kopf.at("content-encoding") : "", "gzip") << datei;
    EXPECT_EQ(kopf.count("x-cache-status") ? kopf.at("x-cache-status") : "", "HIT") << datei;
  }
  pruefeZeile({"through the primed cache", url(s_->ports.cache), "", "", &vorige, ""});
  const std::string log = s_->nginx->zugriffe();
  for (const std::string& datei : serverDateien(vorige)) {
    EXPECT_NE(log.find("GET /r/" + datei + " HTTP/2.0" + patcherGzip + "HIT\n"), std::string::npos) << log;
  }

  // The next release reaches the origin, ZIP first; the cache keeps the old pair.
  const Release& neue = s_->neue;
  const fs::path ursprung = s_->wurzel / "ursprung" / "r";
  fs::copy_file(neue.ordner / neue.manifest.Zip.Name, ursprung / neue.manifest.Zip.Name);
  for (const char* datei : {"manifest.json", "manifest.json.sig"}) {
    fs::copy_file(neue.ordner / datei, ursprung / datei, fs::copy_options::overwrite_existing);
  }
  const auto pruefeOnline = [&](int port) {
    return test::fuehreAus(KELVORA_RELEASE_EXE,
                           {"pruefen-online", "--vorige-erstellt", vorige.manifest.Created, url(port)});
  };
  const test::Lauf veraltet = pruefeOnline(s_->ports.cache);
  EXPECT_EQ(veraltet.code, 1) << veraltet.aus << veraltet.fehler;
  EXPECT_NE(veraltet.aus.find("FEHLER       Erstellt: created " + vorige.manifest.Created +
                              " ist der Zeitpunkt der vorigen Release (" + vorige.manifest.Created +
                              "): der Server oder ein Cache davor liefert noch die vorige Release aus\n"),
            std::string::npos)
      << veraltet.aus;
  // The server itself, over HTTP/2 with gzip, passes every check.
  const test::Lauf frisch = pruefeOnline(s_->ports.direkt);
  EXPECT_EQ(frisch.code, 0) << frisch.aus << frisch.fehler;
}

TEST_F(EchteServerE2E, ProxiesAndTheirExceptions) {
  const Ports& p = s_->ports;
  const std::string ziel = url(p.direkt);
  const std::string host = "127.0.0.1:" + std::to_string(p.direkt);
  const auto proxy = [](int port, const std::string& zugang = "") {
    return "http://" + zugang + "127.0.0.1:" + std::to_string(port);
  };
  const auto ueber = [&](int port, const std::string& ursache) {
    return "Manifest nicht geladen: Verbindung zu " + host +
           " fehlgeschlagen: über Proxy 127.0.0.1:" + std::to_string(port) + ": " + ursache;
  };
  const std::string tot =
      "keine Verbindung zum Proxy; bitte prüfen, ob er läuft und in HTTPS_PROXY richtig eingetragen ist.";
  const Zeile zeilen[] = {
      {"squid with basic authentication", ziel, proxy(p.anmeldung, benutzer + ":" + passwortKodiert + "@"),
       "", &s_->neue, ""},
      {"squid with a wrong password", ziel, proxy(p.anmeldung, benutzer + ":falsch%40x@"), "", nullptr,
       ueber(p.anmeldung,
             "der Proxy verlangt eine Anmeldung, und Benutzername oder Passwort fehlen oder stimmen nicht; "
             "bitte "
             "in HTTPS_PROXY als http://benutzer:passwort@host:port angeben, Sonderzeichen prozentkodiert (@ "
             "als "
             "%40).")},
      {"squid refusing CONNECT", ziel, proxy(p.ohneConnect), "", nullptr,
       ueber(p.ohneConnect,
             "der Proxy lässt die Verbindung nicht zu (Antwort 403); bitte den Betreiber des Netzes fragen "
             "oder "
             "die Einstellung in HTTPS_PROXY prüfen.")},
      {"proxy down", ziel, proxy(p.tot), "", nullptr, ueber(p.tot, tot)},
      {"NO_PROXY names the host", url(p.direkt, "/r/manifest.json", "localhost"), proxy(p.tot), "localhost",
       &s_->neue, ""},
      {"NO_PROXY names host and port", ziel, proxy(p.tot), "example.org, " + host, &s_->neue, ""},
      {"NO_PROXY names the network", ziel, proxy(p.tot), "10.0.0.0/8,127.0.0.0/8", &s_->neue, ""},
      {"NO_PROXY names the host on another port", ziel, proxy(p.tot),
       "127.0.0.1:" + std::to_string(p.ursprung), nullptr, ueber(p.tot, tot)},
  };
  for (const Zeile& z : zeilen) pruefeZeile(z);

  // A password typed as it is: the run stops before any connection and shows
  // nothing of the address, only how to write it.
  const std::string hinweis =
      ". Sonderzeichen in Benutzername oder Passwort müssen prozentkodiert geschrieben werden: @ als %40, "
      "# als %23, : als %3A, / als %2F, % als %25, ein Leerzeichen als %20";
  const auto unlesbar = [&](const std::string& was) {
    return "Manifest nicht geladen: Verbindung zu " + host +
           " fehlgeschlagen: die Proxy-Adresse in HTTPS_PROXY " + was + hinweis;
  };
  const std::string anmeldung = "@127.0.0.1:" + std::to_string(p.anmeldung);
  const Zeile getippt[] = {
      {"password with @", ziel, "http://" + benutzer + ":geh@im:1" + anmeldung, "", nullptr,
       unlesbar("ist nicht lesbar")},
      {"password with #", ziel, "http://" + benutzer + ":geh#im" + anmeldung, "", nullptr,
       unlesbar("ist nicht lesbar")},
      {"password with a blank", ziel, "http://" + benutzer + ":geh im" + anmeldung, "", nullptr,
       unlesbar("ist nicht lesbar")},
      {"bad port", ziel, "http://" + benutzer + ":geheim@127.0.0.1:99999", "", nullptr,
       unlesbar("hat keinen gültigen Port (eine Zahl von 1 bis 65535)")},
  };
  const std::string vorherSquid = s_->squid->zugriffe();
  for (const Zeile& z : getippt) {
    pruefeZeile(z);
  }
  EXPECT_EQ(s_->squid->zugriffe(), vorherSquid) << "no request reached the proxy";

  // The one request that authenticated went through squid, as the user.
  const std::string zugriffe = s_->squid->zugriffe();
  EXPECT_NE(zugriffe.find("CONNECT " + host + " " + benutzer), std::string::npos) << zugriffe;
}

// What players on a weak line or in a hotel meet: a download broken off
// mid-way goes on and installs; a line that keeps breaking, a login page in
// place of the manifest, an empty answer and a busy server stop the run with
// German words and a next step, and the folder stays as it was.
TEST_F(EchteServerE2E, WeakLinesAndLoginPages) {
  const Ports& p = s_->ports;
  const std::string zip = s_->neue.manifest.Zip.Name;
  const fs::path bereiche = s_->nginx->ordner() / "bereiche.log";
  const auto zipAnfragen = [&] {
    std::vector<std::string> zeilen;
    std::istringstream log(test::leseWennDa(bereiche));
    for (std::string zeile; std::getline(log, zeile);) zeilen.push_back(zeile);
    return zeilen;
  };

  {
    const std::size_t vorher = zipAnfragen().size();
    test::Trennstelle leitung(p.langsam, 40000, 2);
    pruefeZeile(
        {"ZIP download broken off twice", leitung.adresse("/r/manifest.json"), "", "", &s_->neue, ""});
    EXPECT_EQ(leitung.gebrochen(), 2);
    const std::vector<std::string> alle = zipAnfragen();
    const std::vector<std::string> neu(alle.begin() + static_cast<std::ptrdiff_t>(vorher), alle.end());
    // Manifest, signature, the ZIP, and the ZIP's rest twice with the first
    // answer's ETag (nginx logs its quotes as \x22).
    ASSERT_EQ(neu.size(), 5u) << test::leseWennDa(bereiche);
    EXPECT_TRUE(neu[2].starts_with("200|-|-")) << neu[2];
    for (std::size_t i = 3; i < 5; ++i) {
      EXPECT_TRUE(std::regex_match(neu[i], std::regex("206\\|bytes=[0-9]+-\\|\\\\x22.+\\\\x22"))) << neu[i];
    }
  }

  // Four pieces of this size do not make the ZIP.
  test::Trennstelle immerKaputt(p.langsam, 20000, 100);
  const auto portal = [&](const std::string& pfad) { return url(p.portal, pfad); };
  const Zeile zeilen[] = {
      {"a line that keeps breaking", immerKaputt.adresse("/r/manifest.json"), "", "", nullptr,
       "ZIP-Download abgebrochen: die Verbindung ist nach … von " +
           std::to_string(s_->neue.manifest.Zip.Size) +
           " Bytes abgebrochen; bitte die Internetverbindung prüfen und erneut versuchen. Es wurde nichts "
           "geändert"},
      {"a hotel's login page", portal("/r/manifest.json"), "", "", nullptr,
       "Manifest nicht geladen: statt des Manifests kam eine Webseite. Meist ist das die Anmeldeseite eines "
       "WLANs, etwa im Hotel, im Zug oder am Bahnhof: bitte im Browser eine beliebige Seite öffnen, dort "
       "anmelden und dann erneut versuchen. Es wurde nichts geändert."},
      {"an empty answer", portal("/leer/manifest.json"), "", "", nullptr,
       "Manifest nicht geladen: statt des Manifests kam eine leere Antwort. Das kann an einem WLAN mit "
       "Anmeldeseite liegen (dann bitte im Browser anmelden) oder an einer Störung beim Server; bitte später "
       "erneut versuchen. Es wurde nichts geändert."},
      {"a busy server", portal("/besetzt/manifest.json"), "", "", nullptr,
       "Manifest nicht geladen: " + portal("/besetzt/manifest.json") +
           " antwortet mit 503 Service Temporarily Unavailable; der Server ist gerade ausgelastet, bitte in "
           "5 "
           "Minuten erneut versuchen."},
  };
  for (const Zeile& z : zeilen) pruefeZeile(z);
}

}  // namespace
}  // namespace kelvora
