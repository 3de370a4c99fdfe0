// The window's pure parts: its size and place on a screen, the answers the
// page's requests get, which message sources count as the page, the queue to
// the window thread, and the content filter's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenster/groesse.hpp"
#include "fenster/seite.hpp"
#include "fenster/warteschlange.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/json.hpp"

namespace kelvora::fenster {
namespace {

TEST(FensterPlatz, SkaliertBegrenztUndZentriert) {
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
  EXPECT_EQ(skaliere(900, 120), 1125);
  EXPECT_EQ(skaliere(990, 120), 1237);  // rounded down
}

// A small file set standing in for the embedded one.
std::optional<Seitendatei> testDateien(std::string_view name) {
  if (name == "/" || name == "/index.html" || name.empty())
    return Seitendatei{"<html>", "text/html; charset=utf-8"};
  if (name == "/app.js") return Seitendatei{"js", "text/javascript; charset=utf-8"};
  return std::nullopt;
}

TEST(Beantworte, EigeneSeiteUndAllesAndere) {
  const std::string wurzel = seitenWurzel();
  const std::string text = "Content-Type: text/plain; charset=utf-8";
  struct Fall {
    std::string roh;
    int status;
    std::string inhalt;
  };
  const std::vector<Fall> faelle = {
      {wurzel, 200, "<html>"},
      {wurzel + "index.html?x=1#oben", 200, "<html>"},
      {wurzel + "app.js", 200, "js"},
      {wurzel + "app%2Ejs", 200, "js"},
      {wurzel + "fehlt.png", 404, "Nicht gefunden."},
      {"https://" + std::string(kern::Seitenhost) + "/app.js", 403, "Nicht erlaubt."},
      {std::string(seitenSchema) + "://" + std::string(kern::Seitenhost) + ":443/app.js", 403,
       "Nicht erlaubt."},
      {std::string(seitenSchema) + "://andere.localhost/app.js", 403, "Nicht erlaubt."},
      {std::string(seitenSchema) + "://" + std::string(kern::Seitenhost) + ".evil.example/app.js", 403,
       "Nicht erlaubt."},
      {"https://fonts.example/schrift.woff2", 403, "Nicht erlaubt."},
      {"data:text/html,hallo", 403, "Nicht erlaubt."},
      {"", 403, "Nicht erlaubt."},
      {"%%", 403, "Nicht erlaubt."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.roh);
    const SeitenAntwort a = beantworte(f.roh, testDateien);
    EXPECT_EQ(a.status, f.status);
    EXPECT_EQ(a.inhalt, f.inhalt);
    if (f.status == 200) {
      EXPECT_EQ(a.grund, "OK");
    } else {
      EXPECT_EQ(a.grund, f.status == 404 ? "Not Found" : "Forbidden");
      EXPECT_EQ(a.kopf, text);
    }
  }
}

TEST(Beantworte, KopfEinerDatei) {
  const SeitenAntwort a = beantworte(seitenWurzel() + "app.js", testDateien);
  EXPECT_EQ(
      a.kopf,
      "Content-Type: text/javascript; charset=utf-8\r\n"
      "Cache-Control: no-store\r\n"
      "Content-Security-Policy: default-src 'self'; connect-src 'none'; object-src 'none'; base-uri 'none'; "
      "form-action 'none'\r\n"
      "X-Content-Type-Options: nosniff");
}

TEST(VonEigenerSeite, NurDerUrsprungDerSeite) {
  const std::string host(kern::Seitenhost);
  const std::string schema(seitenSchema);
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
      {"https://" + host + "/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.quelle);
    EXPECT_EQ(vonEigenerSeite(f.quelle), f.erwartet);
  }
}

TEST(Warteschlange, AbarbeitenInReihenfolgeUndNachschubBeimNaechstenMal) {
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

TEST(FilterRegeln, SperrenAllesAusserDerSeite) {
  auto regeln = kern::json::lies(filterRegeln());
  ASSERT_TRUE(regeln.has_value());
  ASSERT_EQ(regeln->liste.size(), 2u);
  EXPECT_EQ(regeln->liste[0].objekt[1].second.objekt[0].second.text, "block");
  const std::string muster = regeln->liste[1].objekt[0].second.objekt[0].second.text;
  EXPECT_EQ(muster.front(), '^');
  EXPECT_NE(muster.find("\\."), std::string::npos) << muster;  // the host's dots match only dots
}

}  // namespace
}  // namespace kelvora::fenster
