#include "kern/netz/laden.hpp"

#include <brotli/encode.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <thread>

#include "hilfe/connect_proxy.hpp"
#include "hilfe/dienst.hpp"
#include "hilfe/https_server.hpp"
#include "hilfe/lokaler_lauscher.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/roher_https_server.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/vertrauen.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/dateipfad.hpp"
#include "kern/netz/netzursache.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/schreibziel.hpp"
#include "kern/netz/weiterleitung.hpp"

namespace kelvora::kern {
namespace {

using test::sha256Hex;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::StartsWith;
using namespace std::chrono_literals;

std::string zufallsDaten(std::size_t n, unsigned saat) {
  std::mt19937 zufall(saat);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(zufall());
  return s;
}

// Collects what a download writes and reports.
struct Empfang {
  std::string daten;
  std::vector<std::pair<std::int64_t, std::int64_t>> fortschritt;

  Schreibziel ziel() {
    return [this](std::span<const char> s) {
      daten.append(s.data(), s.size());
      return ok();
    };
  }
  FortschrittFn melder() {
    return [this](std::int64_t n, std::int64_t gesamt) { fortschritt.emplace_back(n, gesamt); };
  }
};

class LadenTest : public ::testing::Test {
 protected:
  LadenTest() : server(test::vertrauteTestCA()) {}

  // Serves `inhalt` under /laenge/<name> with Content-Length and under
  // /stueck/<name> chunked, without a declared length.
  void biete(const std::string& name, std::string inhalt) { inhalte[name] = std::move(inhalt); }

  void starte() {
    server.server().Get(R"(/laenge/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      res.set_content(inhalte.at(req.matches[1]), "application/octet-stream");
    });
    server.server().Get(R"(/stueck/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string* inhalt = &inhalte.at(req.matches[1]);
      res.set_chunked_content_provider(
          "application/octet-stream", [inhalt](std::size_t offset, httplib::DataSink& s) {
            if (offset < inhalt->size())
              return s.write(inhalt->data() + offset, std::min<std::size_t>(30000, inhalt->size() - offset));
            s.done();
            return true;
          });
    });
    server.starte();
  }

  // Declared before the server, whose handler threads read them until it stops.
  std::map<std::string, std::string> inhalte;
  test::TempOrdner ordner;
  test::HttpsServer server;
  Lader lader;
  Kontext ctx = Kontext::hintergrund();
};

// ---- Addresses --------------------------------------------------------------

TEST(Adressen, NextToTheManifest) {
  struct Fall {
    const char* manifest;
    const char* signatur;
  };
  const Fall faelle[] = {
      {"https://example.org/a/b/manifest.json?x=1#frag", "https://example.org/a/b/manifest.json.sig"},
      {"https://example.org/a/b/", "https://example.org/a/b/manifest.json.sig"},
      {"https://example.org:8443/manifest.json", "https://example.org:8443/manifest.json.sig"},
      {"https://example.org", "https://example.org/manifest.json.sig"},
      {"HTTPS://example.org/m/manifest.json", "https://example.org/m/manifest.json.sig"},
      {"file:///srv/release/manifest.json", "file:///srv/release/manifest.json.sig"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.manifest);
    auto r = SignaturAdresse(f.manifest);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(*r, f.signatur);
  }
  Manifest m;
  m.Zip.Name = "release-2.zip";
  EXPECT_EQ(ZipAdresse("https://example.org/a/manifest.json?v=2", m).value(),
            "https://example.org/a/release-2.zip");
  PatcherDatei p{"1.2.0", "kelvora-patcher-1.2.0.exe", "", 0};
  EXPECT_EQ(PatcherAdresse("https://example.org/a/manifest.json", p).value(),
            "https://example.org/a/kelvora-patcher-1.2.0.exe");

  auto abgelehnt = SignaturAdresse("http://example.org/manifest.json");
  ASSERT_FALSE(abgelehnt.has_value());
  EXPECT_EQ(abgelehnt.error().text(), PruefeQuelle("http://example.org/manifest.json").error().text());
}

TEST(Adressen, LocalPath) {
  struct Fall {
    const char* adresse;
    const char* linux;
    const char* windows;
  };
  const Fall faelle[] = {
      {"file:///C:/x/manifest.json", "/C:/x/manifest.json", "C:\\x\\manifest.json"},
      {"file://localhost/C:/x/manifest.json", "/C:/x/manifest.json", "C:\\x\\manifest.json"},
      {"file://server/freigabe/manifest.json", "//server/freigabe/manifest.json",
       "\\\\server\\freigabe\\manifest.json"},
      {"file:///srv/mit%20Leerzeichen/%C3%A4.json", "/srv/mit Leerzeichen/ä.json",
       "\\srv\\mit Leerzeichen\\ä.json"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.adresse);
    const Adresse u = zerlegeAdresse(f.adresse).value();
    EXPECT_EQ(dateiPfad(u), f.linux);
    EXPECT_EQ(dateiPfadWindows(u), f.windows);
  }
}

TEST(Weiterleitung, Rules) {
  const Adresse erste = zerlegeAdresse("https://example.org:8443/manifest.json").value();
  struct Fall {
    const char* ziel;
    const char* meldung;  // empty: followed
  };
  const Fall faelle[] = {
      {"https://example.org:8443/anderswo/manifest.json", ""},
      {"http://example.org:8443/manifest.json",
       "Weiterleitung nach http://example.org:8443/manifest.json abgelehnt (nur HTTPS auf example.org:8443)"},
      {"https://cdn.example.org:8443/manifest.json",
       "Weiterleitung nach https://cdn.example.org:8443/manifest.json abgelehnt (nur HTTPS auf "
       "example.org:8443)"},
      {"https://example.org/manifest.json",
       "Weiterleitung nach https://example.org/manifest.json abgelehnt (nur HTTPS auf example.org:8443)"},
      {"https://anna:geheim@example.com/m.json",
       "Weiterleitung nach https://anna:xxxxx@example.com/m.json abgelehnt (nur HTTPS auf example.org:8443)"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ziel);
    auto r = pruefeWeiterleitung(zerlegeAdresse(f.ziel).value(), std::span(&erste, 1));
    EXPECT_EQ(r.fehler().text(), f.meldung);
  }
  const std::vector<Adresse> fuenf(5, erste);
  EXPECT_EQ(pruefeWeiterleitung(erste, fuenf).fehler().text(), "zu viele Weiterleitungen");
}

// ---- HTTPS against the loopback server -------------------------------------------

TEST_F(LadenTest, ServerRedirects) {
  std::map<std::string, std::string> ziele;
  server.server().Get(
      "/daten", [](const httplib::Request&, httplib::Response& res) { res.set_content("da", "text/plain"); });
  server.server().Get(R"(/kette/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    res.set_redirect(n == 0 ? "/daten" : "/kette/" + std::to_string(n - 1));
  });
  server.server().Get(R"(/nach/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(ziele.at(req.matches[1]), 307);
  });
  starte();
  // A subdomain needs a host name: the first request goes to localhost.
  const std::string namensHost = "localhost:" + std::to_string(server.port());
  ziele = {{"relativ", "../daten"},
           {"absolut", server.adresse("/daten")},
           {"http", "http://" + server.host() + "/daten"},
           {"host", "https://localhost:" + std::to_string(server.port()) + "/daten"},
           {"port", "https://127.0.0.1:" + std::to_string(server.port() + 1) + "/daten"},
           {"sub", "https://cdn." + namensHost + "/daten"}};

  struct Fall {
    std::string pfad;
    std::string abgelehnt;  // refused target; empty when the download works
    std::size_t anfragen;
    std::string host;  // of the first request
  };
  const Fall faelle[] = {
      {"/nach/relativ", "", 2, server.host()},
      {"/nach/absolut", "", 2, server.host()},
      {"/kette/3", "", 5, server.host()},  // four redirects in a row
      {"/kette/3", "", 5, namensHost},
      {"/nach/http", ziele["http"], 1, server.host()},
      {"/nach/host", ziele["host"], 1, server.host()},
      {"/nach/port", ziele["port"], 1, server.host()},
      {"/nach/sub", ziele["sub"], 1, namensHost},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.host + f.pfad);
    const auto vorher = server.anfragen().size();
    auto r = lader.ladeKlein(ctx, "https://" + f.host + f.pfad, 100);
    EXPECT_EQ(server.anfragen().size() - vorher, f.anfragen);
    if (f.abgelehnt.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().text();
      EXPECT_EQ(*r, "da");
      continue;
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(
        r.error().text(),
        format("Verbindung zu %s fehlgeschlagen: Weiterleitung nach %s abgelehnt (nur HTTPS auf %s). Oft "
               "leitet so ein WLAN mit Anmeldeseite um (etwa im Hotel oder im Zug): bitte im Browser "
               "anmelden und erneut versuchen; sonst bitte später erneut versuchen.",
               f.host, f.abgelehnt, f.host));
  }

  auto fuenfte = lader.ladeKlein(ctx, server.adresse("/kette/4"), 100);
  ASSERT_FALSE(fuenfte.has_value());
  EXPECT_EQ(
      fuenfte.error().text(),
      format("Verbindung zu %s fehlgeschlagen: zu viele Weiterleitungen; bitte später erneut versuchen.",
             server.host()));
}

TEST_F(LadenTest, EveryRequestCarriesBothHeaders) {
  server.server().Get(
      "/daten", [](const httplib::Request&, httplib::Response& res) { res.set_content("da", "text/plain"); });
  server.server().Get("/um",
                      [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/daten"); });
  biete("zip", zufallsDaten(1000, 1));
  starte();
  ASSERT_TRUE(lader.ladeKlein(ctx, server.adresse("/um"), 10).has_value());
  const auto zielPfad = ordner / "ziel.zip";
  const int ziel = ::open(zielPfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(ziel, 0);
  auto r = lader.LadeZip(ctx, server.adresse("/laenge/zip"), {"zip", sha256Hex(inhalte["zip"]), 1000},
                         schreibeIn(ziel, zielPfad.string()), {});
  ::close(ziel);
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(test::leseDatei(zielPfad), inhalte["zip"]);
  const auto anfragen = server.anfragen();
  ASSERT_EQ(anfragen.size(), 3u);
  for (const auto& a : anfragen) {
    SCOPED_TRACE(a.pfad);
    EXPECT_EQ(a.userAgent, "Kelvora-Patcher/" + std::string(PatcherVersion));
    EXPECT_EQ(a.cacheControl, "no-cache");
  }
}

TEST_F(LadenTest, AnAnswerOtherThanOkIsAStatusError) {
  server.server().Get("/kaputt", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  starte();
  struct Fall {
    const char* pfad;
    int code;
    const char* status;
    bool fehltDatei;
  };
  for (const Fall& f :
       {Fall{"/gibtsnicht", 404,
             "404 Not Found; die Datei liegt nicht auf dem Server, bitte später erneut versuchen.", true},
        Fall{"/kaputt", 500, "500 Internal Server Error; Störung beim Server, bitte später erneut versuchen.",
             false}}) {
    SCOPED_TRACE(f.pfad);
    auto r = lader.ladeKlein(ctx, server.adresse(f.pfad), 10);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), server.adresse(f.pfad) + " antwortet mit " + f.status);
    const auto* s = finde<StatusFehler>(r.error());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Code, f.code);
    EXPECT_EQ(fehlt(r.error()), f.fehltDatei);
  }
  auto lokal = lader.ladeKlein(ctx, "file://" + (ordner / "gibtsnicht").string(), 10);
  ASSERT_FALSE(lokal.has_value());
  EXPECT_TRUE(fehlt(lokal.error())) << lokal.error().text();
}

// A local source is a regular file on this machine: a FIFO would block the
// read forever, a folder reads as nothing, and a host names no share here
// ("//rechner/x" is the local /rechner/x).
TEST_F(LadenTest, ALocalSourceOnlyAsARegularFileWithoutHost) {
  ASSERT_EQ(mkfifo((ordner / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(ordner / "ordner");
  test::schreibeDatei(ordner / "gut", "inhalt");
  const std::string gut = (ordner / "gut").string();
  struct Fall {
    std::string adresse;
    std::string fehler;  // empty: reads "inhalt"
  };
  const Fall faelle[] = {
      {"file://" + gut, ""},
      {"file://localhost" + gut, ""},
      {"file://" + (ordner / "fifo").string(), (ordner / "fifo").string() + " ist keine normale Datei"},
      {"file://" + (ordner / "ordner").string(), (ordner / "ordner").string() + " ist keine normale Datei"},
      {"file://rechner" + gut,
       "Datei-Adresse \"file://rechner" + gut +
           "\" abgelehnt: Freigaben anderer Rechner (rechner) werden nicht unterstützt"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.adresse);
    auto r = lader.ladeKlein(ctx, f.adresse, 100);
    if (f.fehler.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().text();
      EXPECT_EQ(*r, "inhalt");
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().text(), f.fehler);
    }
  }
}

TEST_F(LadenTest, SmallReadStopsAfterLimitPlusOne) {
  biete("genau", std::string(65536, 'a'));
  biete("eins-mehr", std::string(65537, 'b'));
  biete("riesig", std::string(3 << 20, 'c'));
  starte();
  for (const auto& [name, erwartet] :
       {std::pair<std::string, std::size_t>{"genau", 65536}, {"eins-mehr", 65537}, {"riesig", 65537}}) {
    for (const char* art : {"/laenge/", "/stueck/"}) {
      SCOPED_TRACE(std::string(art) + name);
      auto r = lader.ladeKlein(ctx, server.adresse(art + name), 65536);
      ASSERT_TRUE(r.has_value()) << r.error().text();
      EXPECT_EQ(r->size(), erwartet);
    }
  }
}

// Every way a connection fails that a player meets, produced for real on
// 127.0.0.1: the message names the cause in German with what to do next, and
// libcurl's own words stay in the error's data, out of the text.
TEST_F(LadenTest, NetworkFailuresSpeakGermanWithANextStep) {
  server.server().Get("/voll", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_header("Retry-After", "120");
  });
  server.server().Get("/zu-viele", [](const httplib::Request&, httplib::Response& res) {
    res.status = 429;
    char datum[64];
    const std::time_t spaeter = std::time(nullptr) + 600;
    std::strftime(datum, sizeof datum, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&spaeter));
    res.set_header("Retry-After", datum);
  });
  server.server().Get("/wartung", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  starte();

  const test::TestCA& ca = test::vertrauteTestCA();
  test::TestCA fremd("Fremde CA");
  test::HttpsServer fremdeCA(fremd);
  test::HttpsServer abgelaufen(ca.stelleAus("IP:127.0.0.1", "127.0.0.1", {-7200, -3600}));
  test::HttpsServer kuenftig(ca.stelleAus("IP:127.0.0.1", "127.0.0.1", {3600, 7200}));
  test::HttpsServer andererName(ca, "DNS:anderer.example", "anderer.example");
  for (test::HttpsServer* s : {&fremdeCA, &abgelaufen, &kuenftig, &andererName}) {
    s->server().Get("/daten", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("da", "text/plain");
    });
    s->starte();
  }
  // Head and 1000 of 5000 bytes, then the connection ends.
  const test::RoherHttpsServer abgerissen(
      ca, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + std::string(1000, 'x'));
  // Takes the connection and never says a word: the TLS handshake waits.
  const test::LokalerLauscher stumm = test::lauscheLokal("silent server");
  const int frei = test::freierPort();

  HttpKlient eilig;
  eilig.TLSFrist = 500ms;
  const Lader ungeduldig{std::make_shared<const HttpKlient>(eilig), 0s, 0s, nullptr};
  const std::string nochmal = "bitte die Internetverbindung prüfen und erneut versuchen.";
  const std::string nichtVertraut =
      "dem Zertifikat des Servers wird nicht vertraut (es ist für einen anderen Namen ausgestellt oder "
      "stammt "
      "von keiner bekannten Stelle). Oft leitet ein Firmen- oder Schulnetz, ein WLAN mit Anmeldeseite oder "
      "ein "
      "Virenscanner die Verbindung um; bitte dort anmelden, ein anderes Netz versuchen oder es später erneut "
      "versuchen.";
  const std::string uhr =
      "; bitte Datum und Uhrzeit dieses Computers prüfen \\(er zeigt "
      "[0-3][0-9]\\.[01][0-9]\\.20[0-9][0-9] [0-2][0-9]:[0-5][0-9]\\) und erneut versuchen\\.";
  const auto verbindung = [](const std::string& host) {
    return "Verbindung zu " + host + " fehlgeschlagen: ";
  };
  const auto exakt = [](const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };

  struct Fall {
    std::string name;
    std::string adresse;
    std::string muster;          // a regular expression for the whole message
    bool mitCurlText;            // libcurl said something that must not show
    const Lader* mit = nullptr;  // the standard downloader unless given
  };
  const Fall faelle[] = {
      {"nobody listens", "https://127.0.0.1:" + std::to_string(frei) + "/m.json",
       exakt(verbindung("127.0.0.1:" + std::to_string(frei)) +
             "der Server nimmt keine Verbindung an; bitte die Internetverbindung prüfen und es später erneut "
             "versuchen."),
       true},
      {"name not found", "https://kelvora-test.invalid/m.json",
       exakt(
           verbindung("kelvora-test.invalid") +
           "der Name kelvora-test.invalid wurde nicht gefunden (keine Internetverbindung oder ein Fehler im "
           "Namensdienst); " +
           nochmal),
       true},
      {"handshake never answered", "https://127.0.0.1:" + std::to_string(stumm.port) + "/m.json",
       exakt(verbindung("127.0.0.1:" + std::to_string(stumm.port)) +
             "Zeitüberschreitung beim Verbindungsaufbau; " + nochmal),
       true, &ungeduldig},
      {"broken off", abgerissen.adresse("/m.json"),
       exakt("die Verbindung ist nach 1000 von 5000 Bytes abgebrochen; " + nochmal), true},
      {"unknown authority", fremdeCA.adresse("/daten"), exakt(verbindung(fremdeCA.host()) + nichtVertraut),
       true},
      {"issued for another name", andererName.adresse("/daten"),
       exakt(verbindung(andererName.host()) + nichtVertraut), true},
      {"expired", abgelaufen.adresse("/daten"),
       exakt(verbindung(abgelaufen.host()) + "das Zertifikat des Servers ist abgelaufen") + uhr, true},
      {"not yet valid", kuenftig.adresse("/daten"),
       exakt(verbindung(kuenftig.host()) + "das Zertifikat des Servers ist noch nicht gültig") + uhr, true},
      {"busy for two minutes", server.adresse("/voll"),
       exakt(server.adresse("/voll") +
             " antwortet mit 503 Service Unavailable; der Server ist gerade ausgelastet, bitte in 2 Minuten "
             "erneut versuchen."),
       false},
      {"too many requests until a date", server.adresse("/zu-viele"),
       exakt(server.adresse("/zu-viele") +
             " antwortet mit 429 Too Many Requests; der Server ist gerade ausgelastet, bitte in 10 Minuten "
             "erneut versuchen."),
       false},
      {"busy without a time", server.adresse("/wartung"),
       exakt(server.adresse("/wartung") +
             " antwortet mit 503 Service Unavailable; der Server ist gerade ausgelastet, bitte in einigen "
             "Minuten erneut versuchen."),
       false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto r = (f.mit != nullptr ? *f.mit : lader).ladeKlein(ctx, f.adresse, 10000);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(std::regex_match(r.error().text(), std::regex(f.muster))) << r.error().text();
    const auto* roh = finde<Transportfehler>(r.error());
    ASSERT_EQ(roh != nullptr, f.mitCurlText) << r.error().text();
    if (roh != nullptr) {
      EXPECT_FALSE(roh->CurlText.empty());
      EXPECT_EQ(r.error().text().find(roh->CurlText), std::string::npos) << roh->CurlText;
    }
  }
  ::close(stumm.fd);
  for (test::HttpsServer* s : {&fremdeCA, &abgelaufen, &kuenftig, &andererName}) {
    EXPECT_TRUE(s->anfragen().empty()) << "no request reached a server whose certificate was refused";
  }
}

// Sets an environment variable for one scope and puts the old value back.
class Variable {
 public:
  Variable(const char* name, const char* wert) : name_(name) {
    if (const char* alt = std::getenv(name)) alt_ = alt;
    ::setenv(name, wert, 1);
  }
  ~Variable() {
    if (alt_) {
      ::setenv(name_, alt_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> alt_;
};

TEST_F(LadenTest, ProxyFromTheEnvironment) {
  server.server().Get(
      "/daten", [](const httplib::Request&, httplib::Response& res) { res.set_content("da", "text/plain"); });
  starte();
  test::ConnectProxy proxy;
  struct Fall {
    const char* variable;
    const char* ausnahmen;
    bool durchProxy;
  };
  for (const Fall& f : {Fall{"HTTPS_PROXY", "", true}, Fall{"https_proxy", "", true},
                        Fall{"HTTPS_PROXY", "127.0.0.1", false}, Fall{"ALL_PROXY", "", false}}) {
    SCOPED_TRACE(std::string(f.variable) + " / " + f.ausnahmen);
    Variable proxyGross("HTTPS_PROXY", ""), proxyKlein("https_proxy", ""), alle("ALL_PROXY", "");
    Variable gross("NO_PROXY", f.ausnahmen), klein("no_proxy", f.ausnahmen);
    ::setenv(f.variable, proxy.adresse().c_str(), 1);
    const auto vorher = proxy.ziele().size();
    auto r = lader.ladeKlein(ctx, server.adresse("/daten"), 10);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(*r, "da");
    EXPECT_EQ(proxy.ziele().size() - vorher, f.durchProxy ? 1u : 0u);
  }
  EXPECT_EQ(proxy.ziele(), std::vector<std::string>(2, server.host()));
}

// ---- Large downloads -----------------------------------------------------------

enum class Weg { MitLaenge, Stueckweise, Datei };

TEST_F(LadenTest, ALargeFileIsChecked) {
  const std::size_t n = 200000;
  const std::string richtig = zufallsDaten(n, 7);
  std::string geaendert = richtig;
  geaendert[123456] ^= 0x01;
  const Datei erwartet{"release.zip", sha256Hex(richtig), static_cast<std::int64_t>(n)};
  biete("richtig", richtig);
  biete("lang", richtig + std::string(100, 'x'));
  biete("kurz", richtig.substr(0, n - 100));
  biete("geaendert", geaendert);
  starte();
  for (const auto& [name, inhalt] : inhalte) test::schreibeDatei(ordner / name, inhalt);

  const std::string vorne = "ZIP passt nicht zum Manifest: ";
  const std::string shaMeldung = vorne + "SHA-256 " + sha256Hex(geaendert) + " statt " + erwartet.SHA256;
  struct Fall {
    std::string name;
    Weg weg;
    std::string meldung;  // empty: success
  };
  const Fall faelle[] = {
      {"richtig", Weg::MitLaenge, ""},
      {"richtig", Weg::Stueckweise, ""},
      {"richtig", Weg::Datei, ""},
      {"lang", Weg::MitLaenge, vorne + "Server meldet 200100 Bytes, Manifest 200000"},
      {"lang", Weg::Stueckweise, vorne + "200001 Bytes geladen, Manifest nennt 200000"},
      {"lang", Weg::Datei, vorne + "Server meldet 200100 Bytes, Manifest 200000"},
      {"kurz", Weg::MitLaenge, vorne + "Server meldet 199900 Bytes, Manifest 200000"},
      {"kurz", Weg::Stueckweise, vorne + "199900 Bytes geladen, Manifest nennt 200000"},
      {"kurz", Weg::Datei, vorne + "Server meldet 199900 Bytes, Manifest 200000"},
      {"geaendert", Weg::MitLaenge, shaMeldung},
      {"geaendert", Weg::Stueckweise, shaMeldung},
      {"geaendert", Weg::Datei, shaMeldung},
  };
  for (const auto& f : faelle) {
    const std::string adresse = f.weg == Weg::MitLaenge     ? server.adresse("/laenge/" + f.name)
                                : f.weg == Weg::Stueckweise ? server.adresse("/stueck/" + f.name)
                                                            : "file://" + (ordner / f.name).string();
    SCOPED_TRACE(adresse);
    Empfang e;
    auto r = lader.LadeZip(ctx, adresse, erwartet, e.ziel(), e.melder());
    if (f.meldung.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().text();
      EXPECT_EQ(e.daten, richtig);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().text(), f.meldung);
      EXPECT_TRUE(ist(r.error(), ErrAbweichung));
    }
    if (f.meldung.find("Server meldet") != std::string::npos) {
      EXPECT_TRUE(e.daten.empty()) << "nothing is read when the declared length is wrong";
      EXPECT_TRUE(e.fortschritt.empty());
      continue;
    }
    // Progress: once per chunk, rising, never more than one buffer at a time, the manifest's size as total.
    ASSERT_FALSE(e.fortschritt.empty());
    std::int64_t vorher = 0;
    for (const auto& [bisher, gesamt] : e.fortschritt) {
      EXPECT_EQ(gesamt, erwartet.Size);
      EXPECT_GT(bisher, vorher);
      EXPECT_LE(bisher - vorher, 65536);
      vorher = bisher;
    }
    EXPECT_EQ(vorher, static_cast<std::int64_t>(e.daten.size()));
    if (f.weg == Weg::Datei) {
      EXPECT_EQ(e.fortschritt.size(), (n + 65535) / 65536);
    }
  }
}

// A cache that stored the gzip answer a browser asked for hands it to
// everyone, with the compressed length. The patcher gets the file itself:
// sizes, checksums and caps count the decoded bytes.
TEST_F(LadenTest, ACompressedAnswerCountsUnpacked) {
  const auto gzip = [this](const std::string& name, const std::string& inhalt) {
    test::schreibeDatei(ordner / name, inhalt);
    const test::Lauf lauf = test::fuehreAus("/bin/gzip", {"-c", "-n", (ordner / name).string()});
    EXPECT_EQ(lauf.code, 0) << lauf.fehler;
    return lauf.aus;
  };
  const auto antwort = [](const std::string& koerper) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Encoding: gzip\r\nContent-Length: " +
           std::to_string(koerper.size()) + "\r\nConnection: close\r\n\r\n" + koerper;
  };
  std::string text;
  while (text.size() < 300000) text += "Eintrag " + std::to_string(text.size()) + ": übersetzt\n";
  const test::RoherHttpsServer datei(test::vertrauteTestCA(), antwort(gzip("datei", text)));
  // Eight MiB of zeros that arrive as a few KiB.
  const test::RoherHttpsServer bombe(test::vertrauteTestCA(),
                                     antwort(gzip("bombe", std::string(8 << 20, '\0'))));

  Empfang e;
  const Datei erwartet{"r.zip", sha256Hex(text), static_cast<std::int64_t>(text.size())};
  auto r = lader.LadeZip(ctx, datei.adresse("/r.zip"), erwartet, e.ziel(), e.melder());
  ASSERT_TRUE(r.has_value()) << r.error().text();
  EXPECT_EQ(e.daten, text);
  ASSERT_FALSE(e.fortschritt.empty());
  EXPECT_EQ(e.fortschritt.back(), std::make_pair(erwartet.Size, erwartet.Size));

  auto klein = lader.ladeKlein(ctx, datei.adresse("/manifest.json.sig"), 104);
  ASSERT_TRUE(klein.has_value()) << klein.error().text();
  EXPECT_EQ(*klein, text.substr(0, 105));

  Empfang b;
  r = lader.LadeZip(ctx, bombe.adresse("/r.zip"), {"r.zip", sha256Hex("x"), 1000}, b.ziel(), b.melder());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "ZIP passt nicht zum Manifest: 1001 Bytes geladen, Manifest nennt 1000");
  EXPECT_EQ(b.daten.size(), 1001u);
}

// Servers and CDNs that compress with brotli or zstd whatever the request
// said: the file still arrives as itself, counted unpacked.
TEST_F(LadenTest, BrotliAndZstdSentUnaskedAreRead) {
  std::string text;
  while (text.size() < 300000) text += "Zeile " + std::to_string(text.size()) + ": übersetzt\n";
  const auto zstd = [&] {
    test::schreibeDatei(ordner / "zstd", text);
    const test::Lauf lauf = test::fuehreAus("/usr/bin/zstd", {"-q", "-c", (ordner / "zstd").string()});
    EXPECT_EQ(lauf.code, 0) << lauf.fehler;
    return lauf.aus;
  };
  const auto brotli = [&] {
    std::string aus(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    std::size_t laenge = aus.size();
    EXPECT_EQ(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                    text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &laenge,
                                    reinterpret_cast<std::uint8_t*>(aus.data())),
              BROTLI_TRUE);
    aus.resize(laenge);
    return aus;
  };
  const Datei erwartet{"r.zip", sha256Hex(text), static_cast<std::int64_t>(text.size())};
  for (const auto& [kodierung, koerper] :
       {std::pair<std::string, std::string>{"br", brotli()}, {"zstd", zstd()}}) {
    SCOPED_TRACE(kodierung);
    ASSERT_LT(koerper.size(), text.size() / 4);
    const test::RoherHttpsServer server(
        test::vertrauteTestCA(), "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Encoding: " +
                                     kodierung + "\r\nContent-Length: " + std::to_string(koerper.size()) +
                                     "\r\nConnection: close\r\n\r\n" + koerper);
    Empfang e;
    auto r = lader.LadeZip(ctx, server.adresse("/r.zip"), erwartet, e.ziel(), e.melder());
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_TRUE(e.daten == text);
  }
}

TEST_F(LadenTest, PatcherMismatchAndWriteFailure) {
  biete("patcher", zufallsDaten(5000, 3));
  starte();
  const PatcherDatei falsch{"1.1.0", "kelvora-patcher-1.1.0.exe", sha256Hex(inhalte["patcher"]), 4000};
  Empfang e;
  auto r = lader.LadePatcher(ctx, server.adresse("/laenge/patcher"), falsch, e.ziel(), nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(),
            "Patcher-Datei passt nicht zum Manifest: Server meldet 5000 Bytes, Manifest 4000");
  EXPECT_TRUE(ist(r.error(), ErrPatcherAbweichung));
  EXPECT_FALSE(ist(r.error(), ErrAbweichung));

  const Datei zip{"r.zip", sha256Hex(inhalte["patcher"]), 5000};
  const int voll = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(voll, 0);
  auto r2 =
      lader.LadeZip(ctx, server.adresse("/stueck/patcher"), zip, schreibeIn(voll, "/dev/full"), nullptr);
  ::close(voll);
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error().text(), "ZIP nicht gespeichert: write /dev/full: no space left on device");
}

TEST(LaderEinstellungen, Defaults) {
  Lader leer;
  EXPECT_EQ(leer.leerlauf(), 60s);
  EXPECT_EQ(leer.gesamt(), 1h);
  EXPECT_EQ(format("%v %v", leer.leerlauf(), leer.gesamt()), "1m0s 1h0m0s");
  Lader negativ{nullptr, -5s, -1s, nullptr};
  EXPECT_EQ(negativ.leerlauf(), 60s);
  EXPECT_EQ(negativ.gesamt(), 1h);
  Lader eigen{nullptr, 90s, 2h, nullptr};
  EXPECT_EQ(eigen.leerlauf(), 90s);
  EXPECT_EQ(eigen.gesamt(), 2h);
}

// A server that sends `vorab` bytes of a large declared body and then stalls until shutdown.
void stockt(test::HttpsServer& server, const std::string& pfad, std::size_t vorab) {
  server.server().Get(pfad, [&server, vorab](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1 << 20, "application/octet-stream",
                             [&server, vorab](std::size_t offset, std::size_t, httplib::DataSink& s) {
                               if (offset < vorab) return s.write(std::string(vorab, 'z').data(), vorab);
                               server.warteAufStopp();
                               return false;
                             });
  });
}

TEST_F(LadenTest, IdleAndOverallTimeOut) {
  stockt(server, "/stockt-sofort", 0);
  stockt(server, "/stockt-spaeter", 1000);
  server.server().Get("/ohne-antwort",
                      [this](const httplib::Request&, httplib::Response&) { server.warteAufStopp(); });
  server.server().Get("/tropft", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& s) {
      if (server.stoppt()) return false;
      std::this_thread::sleep_for(5ms);
      return s.write("t", 1);
    });
  });
  starte();
  const Datei erwartet{"r.zip", std::string(64, '0'), 1 << 20};

  // Generous limits: the watchdog also covers the TLS handshake, which a loaded
  // machine running sanitizer builds can stretch well past a few hundred ms.
  Lader kurzLeer{nullptr, 1500ms, 0s, nullptr};
  for (const char* pfad : {"/ohne-antwort", "/stockt-sofort", "/stockt-spaeter"}) {
    SCOPED_TRACE(pfad);
    Empfang e;
    auto r = kurzLeer.LadeZip(ctx, server.adresse(pfad), erwartet, e.ziel(), e.melder());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "ZIP-Download abgebrochen: seit 1.5s keine Daten vom Server");
    EXPECT_FALSE(ist(r.error(), ErrAbweichung));
    // Progress only for data that came. On a loaded machine the watchdog may
    // fire during the handshake, before the first 1000 bytes: then none at all.
    if (std::string_view(pfad) == "/stockt-spaeter") {
      EXPECT_THAT(e.fortschritt, AnyOf(IsEmpty(), ElementsAre(Pair(1000, 1 << 20))));
    } else {
      EXPECT_THAT(e.fortschritt, IsEmpty());
    }
  }

  Lader kurzGesamt{nullptr, 0s, 2s, nullptr};
  Empfang e;
  auto r = kurzGesamt.LadePatcher(ctx, server.adresse("/tropft"),
                                  {"1.1.0", "p.exe", std::string(64, '0'), 1 << 20}, e.ziel(), e.melder());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "Patcher-Download abgebrochen: dauerte länger als 2s");
  // Whatever came before the deadline (a slow handshake may leave nothing) was reported as it came.
  std::int64_t vorher = 0;
  for (const auto& [bisher, gesamt] : e.fortschritt) {
    EXPECT_GT(bisher, vorher);
    EXPECT_EQ(gesamt, 1 << 20);
    vorher = bisher;
  }
  EXPECT_EQ(vorher, static_cast<std::int64_t>(e.daten.size()));
}

TEST_F(LadenTest, TheAnswerHeadMustArriveInTime) {
  server.server().Get("/ohne-antwort",
                      [this](const httplib::Request&, httplib::Response&) { server.warteAufStopp(); });
  starte();
  HttpKlient geduldlos;
  geduldlos.Antwortfrist = 200ms;
  const Lader eigenerKlient{std::make_shared<const HttpKlient>(geduldlos), 0s, 0s, nullptr};
  auto r = eigenerKlient.ladeKlein(ctx, server.adresse("/ohne-antwort"), 10);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(
      r.error().text(),
      format("Verbindung zu %s fehlgeschlagen: der Server hat nicht innerhalb von 200ms geantwortet; bitte "
             "später erneut versuchen.",
             server.host()));
}

TEST_F(LadenTest, ACancelByTheCallerStaysRecognisable) {
  stockt(server, "/stockt", 70000);
  starte();
  const Datei erwartet{"r.zip", std::string(64, '0'), 1 << 20};

  const Kontext abbrechbar = ctx.mitAbbruch();
  Empfang e;
  auto r = lader.LadeZip(abbrechbar, server.adresse("/stockt"), erwartet, e.ziel(),
                         [&](std::int64_t n, std::int64_t gesamt) {
                           e.fortschritt.emplace_back(n, gesamt);
                           abbrechbar.abbrechen();
                         });
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(ist(r.error(), ErrKontextAbgebrochen)) << r.error().text();
  EXPECT_EQ(r.error().text(), "ZIP-Download abgebrochen: der Vorgang wurde abgebrochen");
  EXPECT_EQ(e.fortschritt.size(), 1u);

  auto vorher = lader.LadeZip(abbrechbar, server.adresse("/stockt"), erwartet, e.ziel(), nullptr);
  ASSERT_FALSE(vorher.has_value());
  EXPECT_THAT(vorher.error().text(),
              StartsWith("ZIP nicht geladen: Verbindung zu " + server.host() + " fehlgeschlagen: "));
  EXPECT_TRUE(ist(vorher.error(), ErrKontextAbgebrochen));
}

// Ends a context from a task of its own once `los()` was called, as a caller
// on another thread would.
class Abbrecher {
 public:
  explicit Abbrecher(Kontext k) : kontext_(std::move(k)), faden_([this] { warteUndBrichAb(); }) {}
  ~Abbrecher() {
    los();
    faden_.join();
  }
  Abbrecher(const Abbrecher&) = delete;
  Abbrecher& operator=(const Abbrecher&) = delete;

  void los() {
    {
      std::lock_guard lock(mu_);
      los_ = true;
    }
    cv_.notify_one();
  }

 private:
  void warteUndBrichAb() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return los_; });
    kontext_.abbrechen();
  }

  Kontext kontext_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool los_ = false;
  std::thread faden_;
};

// A download waiting for headers or data that will not come ends as soon as
// the caller cancels; without that it would run into the idle watchdog.
TEST_F(LadenTest, CancelWhileWaiting) {
  std::atomic<Abbrecher*> aktiv{nullptr};
  server.server().Get("/ohne-antwort", [&](const httplib::Request&, httplib::Response&) {
    aktiv.load()->los();
    server.warteAufStopp();
  });
  stockt(server, "/stockt", 1000);
  starte();
  const Datei erwartet{"r.zip", std::string(64, '0'), 1 << 20};

  struct Fall {
    const char* pfad;
    std::string anfang;
  };
  const Fall faelle[] = {
      {"/ohne-antwort", "ZIP nicht geladen: Verbindung zu " + server.host() +
                            " fehlgeschlagen: der Vorgang wurde abgebrochen"},
      {"/stockt", "ZIP-Download abgebrochen: der Vorgang wurde abgebrochen"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pfad);
    const Kontext abbrechbar = ctx.mitAbbruch();
    Abbrecher abbrecher(abbrechbar);
    aktiv = &abbrecher;
    Empfang e;
    auto r = lader.LadeZip(abbrechbar, server.adresse(f.pfad), erwartet, e.ziel(),
                           [&](std::int64_t n, std::int64_t gesamt) {
                             e.fortschritt.emplace_back(n, gesamt);
                             abbrecher.los();
                           });
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(ist(r.error(), ErrKontextAbgebrochen)) << r.error().text();
    EXPECT_THAT(r.error().text(), StartsWith(f.anfang));
    aktiv = nullptr;
  }
}

}  // namespace
}  // namespace kelvora::kern
