// A large download over a line that breaks: Debian's nginx serves the file
// (slowed down with limit_rate, as a busy server is), and a relay in front of
// it cuts connections off mid-way. The download goes on with a range request
// that only the same version of the file may answer, or reads a server that
// ignores ranges from the start again; whatever happens, the bytes handed on
// are those of one file, and their SHA-256 is that of the manifest.
#include "kern/netz/fortsetzbarer_download.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hilfe/dienst.hpp"
#include "hilfe/nginx.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/trennstelle.hpp"
#include "hilfe/vertrauen.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/laden.hpp"

namespace kelvora::kern {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t Groesse = 600000;
constexpr std::int64_t BruchNach = 200000;  // bytes of the TLS stream per broken connection

std::string zufall(unsigned saat) {
  std::mt19937 z(saat);
  std::string s(Groesse, '\0');
  for (char& c : s) c = static_cast<char>(z());
  return s;
}

// One server with ETag and Last-Modified, one without ETag, one that ignores
// ranges; each logs status, Range, If-Range and the bytes it sent.
struct Ports {
  int etag = test::freierPort();
  int datum = test::freierPort();
  int ganz = test::freierPort();
};

class FortsetzbarerDownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_ = new Gemeinsam(); }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }

  struct Gemeinsam {
    Gemeinsam() {
      test::freigebenZumLesen(www.pfad());
      test::schreibeDatei(www / "r.zip", inhalt);
      const std::string konfig = test::setzeEin(
          "  log_format bereiche '$server_port|$status|$http_range|$http_if_range';\n"
          "  access_log {ordner}/bereiche.log bereiche;\n"
          "  limit_rate 4m;\n"
          "  server { listen 127.0.0.1:{etag} ssl; root {www}; }\n"
          "  server { listen 127.0.0.1:{datum} ssl; root {www}; etag off; }\n"
          "  server { listen 127.0.0.1:{ganz} ssl; root {www}; max_ranges 0; }\n",
          {{"etag", std::to_string(ports.etag)},
           {"datum", std::to_string(ports.datum)},
           {"ganz", std::to_string(ports.ganz)},
           {"www", www.pfad().string()}});
      nginx = std::make_unique<test::Nginx>(test::vertrauteTestCA(), konfig,
                                            std::vector{ports.etag, ports.datum, ports.ganz});
    }

    // The requests one server logged since `ab` of them: status, Range and If-Range.
    std::vector<std::vector<std::string>> anfragen(int port, std::size_t ab = 0) const {
      std::vector<std::vector<std::string>> zeilen;
      std::istringstream log(test::leseWennDa(nginx->ordner() / "bereiche.log"));
      for (std::string zeile; std::getline(log, zeile);) {
        std::vector<std::string> felder;
        std::istringstream teile(zeile);
        for (std::string feld; std::getline(teile, feld, '|');) felder.push_back(feld);
        if (felder.size() == 4 && felder[0] == std::to_string(port)) {
          zeilen.push_back({felder.begin() + 1, felder.end()});
        }
      }
      zeilen.erase(zeilen.begin(), zeilen.begin() + static_cast<std::ptrdiff_t>(std::min(ab, zeilen.size())));
      return zeilen;
    }
    // The same, once `anzahl` requests are logged: nginx writes a request's
    // line when it is done with it, for one the client dropped a moment
    // after the client gave up. Bounded; fewer lines then fail the caller.
    std::vector<std::vector<std::string>> anfragen(int port, std::size_t ab, std::size_t anzahl) const {
      auto zeilen = anfragen(port, ab);
      for (int i = 0; i < 100 && zeilen.size() < anzahl; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        zeilen = anfragen(port, ab);
      }
      return zeilen;
    }

    std::string inhalt = zufall(1);
    test::TempOrdner www;
    Ports ports;
    std::unique_ptr<test::Nginx> nginx;
  };
  static inline Gemeinsam* s_ = nullptr;

  const Datei datei{"r.zip", test::sha256Hex(s_->inhalt), static_cast<std::int64_t>(Groesse)};
  Lader lader;
  Kontext ctx = Kontext::hintergrund();
};

// What a download handed on and reported.
struct Empfang {
  std::string daten;
  std::vector<std::int64_t> fortschritt;

  Schreibziel ziel() {
    return [this](std::span<const char> s) {
      daten.append(s.data(), s.size());
      return ok();
    };
  }
  FortschrittFn melder() {
    return [this](std::int64_t n, std::int64_t gesamt) {
      EXPECT_EQ(gesamt, static_cast<std::int64_t>(Groesse));
      if (!fortschritt.empty()) {
        EXPECT_GT(n, fortschritt.back());
      }
      fortschritt.push_back(n);
    };
  }
};

TEST_F(FortsetzbarerDownloadTest, TwoBreaksAndTheFileStillArrivesWhole) {
  struct Fall {
    const char* name;
    int port;
    std::string status;   // of the two requests after the breaks
    std::string ifRange;  // what they name: an ETag ("…") or a date (…GMT); empty: none
  };
  const Fall faelle[] = {
      {"ETag", s_->ports.etag, "206", "\\x22"},  // nginx logs a quote as \x22
      {"Last-Modified only", s_->ports.datum, "206", "GMT"},
      {"server ignores ranges", s_->ports.ganz, "200", "\\x22"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::size_t vorher = s_->anfragen(f.port).size();
    test::Trennstelle leitung(f.port, BruchNach, 2);
    Empfang e;
    auto r = lader.LadeZip(ctx, leitung.adresse("/r.zip"), datei, e.ziel(), e.melder());
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(leitung.gebrochen(), 2);
    EXPECT_TRUE(e.daten == s_->inhalt) << "the bytes handed on differ";
    ASSERT_FALSE(e.fortschritt.empty());
    EXPECT_EQ(e.fortschritt.back(), static_cast<std::int64_t>(Groesse));

    const auto anfragen = s_->anfragen(f.port, vorher, 3);
    ASSERT_EQ(anfragen.size(), 3u);
    EXPECT_EQ(anfragen[0][1], "-") << "the first request asks for the whole file";
    for (std::size_t i = 1; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(anfragen[i][0], f.status);
      EXPECT_TRUE(anfragen[i][1].starts_with("bytes=")) << anfragen[i][1];
      EXPECT_NE(anfragen[i][2].find(f.ifRange), std::string::npos) << anfragen[i][2];
    }
    // A range begins where the data so far end.
    if (f.status == "206") {
      EXPECT_LT(std::stoll(anfragen[1][1].substr(6)), std::stoll(anfragen[2][1].substr(6)));
    }
  }
}

TEST_F(FortsetzbarerDownloadTest, ALineThatKeepsBreakingEndsAfterAFewTries) {
  // Four short pieces do not make the whole file.
  test::Trennstelle leitung(s_->ports.etag, 50000, 100);
  Empfang e;
  auto r = lader.LadeZip(ctx, leitung.adresse("/r.zip"), datei, e.ziel(), e.melder());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(),
            format("ZIP-Download abgebrochen: die Verbindung ist nach %d von %d Bytes abgebrochen; bitte die "
                   "Internetverbindung prüfen und erneut versuchen.",
                   e.daten.size(), Groesse));
  EXPECT_FALSE(ist(r.error(), ErrAbweichung));
  EXPECT_EQ(leitung.gebrochen(), 1 + static_cast<int>(std::size(FortsetzungsPausen)));
  EXPECT_TRUE(e.daten == s_->inhalt.substr(0, e.daten.size()));
}

// The publisher replaces the file while a player's download is broken off:
// the old version's validator no longer holds, the server sends the new file
// whole, and its beginning shows that it is another one.
TEST_F(FortsetzbarerDownloadTest, AFileReplacedMeanwhileIsAMismatch) {
  for (int port : {s_->ports.etag, s_->ports.ganz}) {
    SCOPED_TRACE(port);
    const std::size_t vorher = s_->anfragen(port).size();
    test::Trennstelle leitung(port, BruchNach, 1, [] {
      const fs::path neu = s_->www / "r.zip.neu";
      test::schreibeDatei(neu, zufall(2));
      fs::last_write_time(neu, fs::last_write_time(s_->www / "r.zip") + std::chrono::hours(1));
      fs::rename(neu, s_->www / "r.zip");
    });
    Empfang e;
    auto r = lader.LadeZip(ctx, leitung.adresse("/r.zip"), datei, e.ziel(), e.melder());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(),
              "ZIP passt nicht zum Manifest: die Datei auf dem Server hat sich während des "
              "Downloads geändert");
    EXPECT_TRUE(ist(r.error(), ErrAbweichung));
    const auto anfragen = s_->anfragen(port, vorher, 2);
    ASSERT_EQ(anfragen.size(), 2u);
    EXPECT_EQ(anfragen[1][0], "200");
    test::schreibeDatei(s_->www / "r.zip", s_->inhalt);
  }
}

}  // namespace
}  // namespace kelvora::kern
