/*
 * Tests how LadeManifest fetches a manifest and its detached signature, checks them and reports
 * errors, mostly against a loopback HTTPS server that the test CA vouches for. The fixture serves
 * whatever body and status a test puts into `antworten` for a path, and 404 for any other path.
 * The server records each request, so a test can check which files were fetched and in what order.
 * The loader holds the `haupt` and `reserve` test keys, and each call passes a list of blocked key
 * ids, empty unless a test is about blocking.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "hilfe/https_server.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "hilfe/vertrauen.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/manifest_laden.hpp"

namespace kelvora::kern {
namespace {

using ::testing::StartsWith;
using namespace std::chrono_literals;

// Builds a small manifest whose file hashes are 64 characters long. Changing only `client` gives a
// manifest that is well formed and validly signed but rejected for its content, as the reserve
// case below shows with "zan6".
std::string manifestText(std::string_view client = "zan5") {
  return format(
      R"({"schema":1,"release":"r1","created":"2026-12-01T10:00:00Z","client":%q,"min_patcher":"1.0.0",)"
      R"("zip":{"name":"r1.zip","sha256":"%s","size":10},"files":[{"name":"ovhost.txt","sha256":"%s","size":1}]})",
      client, std::string(64, 'a'), std::string(64, 'b'));
}

// Pads the JSON document with trailing blanks to exactly `n` bytes.
std::string aufGroesse(std::string json, std::size_t n) {
  // resize fills with spaces up to `n`, and would cut off a longer text. Trailing blanks keep the
  // JSON readable, so only the byte count decides: 65536 bytes load and 65537 bytes are refused.
  json.resize(n, ' ');
  return json;
}

class LadeManifestTest : public ::testing::Test {
 protected:
  LadeManifestTest() : server(test::vertrauteTestCA()) {
    // Only the key ring is taken from the helper's loader; the other settings of `lader` stay at
    // their defaults.
    lader.Schluessel = test::laderMit(haupt, reserve)->Schluessel;
    server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      // The lookup uses the request path only. A query or fragment in the address never changes
      // which entry is served.
      const auto it = antworten.find(req.path);
      if (it == antworten.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.first;
      // A status that isn't 200 is still sent with its stored body, so the 500 case returns an
      // empty body.
      res.set_content(it->second.second, "application/octet-stream");
    });
    server.starte();
  }

  // A later call for the same path replaces the earlier answer.
  void biete(const std::string& pfad, std::string inhalt, int status = 200) {
    antworten[pfad] = {status, std::move(inhalt)};
  }
  // Paths come back in the order the server recorded them, and the tests compare whole sequences.
  std::vector<std::string> pfade() const {
    std::vector<std::string> p;
    for (const auto& a : server.anfragen()) p.push_back(a.pfad);
    return p;
  }

  test::Testschluessel haupt, reserve;
  // Declared before the server, whose handler threads read it until it stops.
  std::map<std::string, std::pair<int, std::string>> antworten;
  test::HttpsServer server;
  Lader lader;
  // An empty list of blocked key ids, used by every call that isn't testing blocking.
  const std::vector<std::string> keineSperren;
};

TEST_F(LadeManifestTest, AValidlySignedManifest) {
  const std::string m = manifestText();
  biete("/a/manifest.json", m);
  biete("/a/manifest.json.sig", haupt.signaturdatei(m));
  auto r =
      LadeManifest(lader, Kontext::hintergrund(), server.adresse("/a/manifest.json?v=3#x"), keineSperren);
  ASSERT_FALSE(r.Fehler) << r.Fehler.text();
  EXPECT_EQ(r.Rolle, kern::Rolle::Haupt);
  EXPECT_EQ(r.Manifest.Release, "r1");
  // The ".sig" suffix goes on the path, not after "?v=3#x", and the manifest is fetched before its
  // signature.
  EXPECT_EQ(pfade(), (std::vector<std::string>{"/a/manifest.json", "/a/manifest.json.sig"}));
}

TEST_F(LadeManifestTest, TheManifestsSize) {
  const std::string genau = aufGroesse(manifestText(), 65536);
  biete("/genau/manifest.json", genau);
  biete("/genau/manifest.json.sig", haupt.signaturdatei(genau));
  auto r = LadeManifest(lader, Kontext::hintergrund(), server.adresse("/genau/manifest.json"), keineSperren);
  EXPECT_FALSE(r.Fehler) << r.Fehler.text();
  EXPECT_EQ(r.Rolle, kern::Rolle::Haupt);

  const std::string zuGross = aufGroesse(manifestText(), 65537);
  biete("/gross/manifest.json", zuGross);
  biete("/gross/manifest.json.sig", haupt.signaturdatei(zuGross));
  auto gross =
      LadeManifest(lader, Kontext::hintergrund(), server.adresse("/gross/manifest.json"), keineSperren);
  EXPECT_EQ(gross.Fehler.text(), "Manifest ist größer als 65536 Bytes");
  EXPECT_EQ(gross.Rolle, kern::Rolle::Keine);
  // The size is checked before the signature is fetched, so an oversized manifest causes no second
  // request.
  EXPECT_EQ(pfade().back(), "/gross/manifest.json") << "the signature is not fetched";
}

TEST_F(LadeManifestTest, MissingOrDamagedFiles) {
  const std::string m = manifestText();
  biete("/sig404/manifest.json", m);
  biete("/sig500/manifest.json", m);
  biete("/sig500/manifest.json.sig", "", 500);
  const std::string sig404 = server.adresse("/sig404/manifest.json.sig");
  const std::string sig500 = server.adresse("/sig500/manifest.json.sig");
  const std::string fehlt = server.adresse("/nichts/manifest.json");
  struct Fall {
    std::string pfad;
    std::string meldung;
    bool signaturFehler;
    int statusImFehler;  // 0: the status error is only quoted, not wrapped
  };
  // A missing signature counts as a signature error, and its 404 appears only in the text. A
  // server fault on the signature is not a signature error and keeps its StatusFehler with 500. A
  // missing manifest keeps its 404.
  const Fall faelle[] = {
      {"/sig404/manifest.json",
       "Das Manifest ist nicht gültig signiert: manifest.json.sig nicht geladen: " + sig404 +
           " antwortet mit 404 Not Found; die Datei liegt nicht auf dem Server, bitte später erneut "
           "versuchen.",
       true, 0},
      {"/sig500/manifest.json",
       "manifest.json.sig nicht geladen: " + sig500 +
           " antwortet mit 500 Internal Server Error; Störung beim Server, bitte später erneut versuchen. Es "
           "wurde nichts geändert; bitte später erneut versuchen",
       false, 500},
      {"/nichts/manifest.json",
       "Manifest nicht geladen: " + fehlt +
           " antwortet mit 404 Not Found; die Datei liegt nicht auf dem Server, bitte später erneut "
           "versuchen.",
       false, 404},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pfad);
    auto r = LadeManifest(lader, Kontext::hintergrund(), server.adresse(f.pfad), keineSperren);
    EXPECT_EQ(r.Fehler.text(), f.meldung);
    // Checks whether ErrSignatur can be found in the error, independently of the message text.
    EXPECT_EQ(ist(r.Fehler, ErrSignatur), f.signaturFehler);
    const auto* status = finde<StatusFehler>(r.Fehler);
    EXPECT_EQ(status == nullptr ? 0 : status->Code, f.statusImFehler);
    EXPECT_EQ(r.Rolle, kern::Rolle::Keine);
  }
}

TEST_F(LadeManifestTest, SignatureAndManifestAreChecked) {
  const std::string falscherClient = manifestText("zan6");
  biete("/reserve/manifest.json", falscherClient);
  biete("/reserve/manifest.json.sig", reserve.signaturdatei(falscherClient));
  auto abgelehnt =
      LadeManifest(lader, Kontext::hintergrund(), server.adresse("/reserve/manifest.json"), keineSperren);
  // The client is checked after a valid reserve signature, and the role of that signature is still
  // returned.
  EXPECT_EQ(abgelehnt.Fehler.text(), "Manifest: Client \"zan6\" wird nicht unterstützt (nur zan5)");
  EXPECT_EQ(abgelehnt.Rolle, kern::Rolle::Reserve)
      << "the role of a valid signature comes back with the rejection";

  const std::string m = manifestText();
  test::Testschluessel fremd;
  biete("/fremd/manifest.json", m);
  // The signature is made with a key the loader doesn't hold, with haupt's id passed alongside it.
  biete("/fremd/manifest.json.sig", fremd.signaturdatei(m, haupt.id()));
  auto gefaelscht =
      LadeManifest(lader, Kontext::hintergrund(), server.adresse("/fremd/manifest.json"), keineSperren);
  EXPECT_TRUE(ist(gefaelscht.Fehler, ErrSignatur)) << gefaelscht.Fehler.text();
  EXPECT_EQ(gefaelscht.Rolle, kern::Rolle::Keine);

  biete("/gesperrt/manifest.json", m);
  biete("/gesperrt/manifest.json.sig", haupt.signaturdatei(m));
  // Blocking haupt's id makes even its own valid signature fail as a signature error.
  const std::vector<std::string> sperren = {haupt.id()};
  auto gesperrt =
      LadeManifest(lader, Kontext::hintergrund(), server.adresse("/gesperrt/manifest.json"), sperren);
  EXPECT_TRUE(ist(gesperrt.Fehler, ErrSignatur)) << gesperrt.Fehler.text();
}

// A network that answers every address with its login page, or a server that
// answers with nothing: still refused, but as what it is, without the alarm
// of a forged signature. Anything else that fails the signature stays one.
TEST_F(LadeManifestTest, AnAnswerThatIsPlainlyNoManifest) {
  const std::string webseite =
      "Manifest nicht geladen: statt des Manifests kam eine Webseite. Meist ist das die Anmeldeseite eines "
      "WLANs, etwa im Hotel, im Zug oder am Bahnhof: bitte im Browser eine beliebige Seite öffnen, dort "
      "anmelden und dann erneut versuchen. Es wurde nichts geändert.";
  const std::string leer =
      "Manifest nicht geladen: statt des Manifests kam eine leere Antwort. Das kann an einem WLAN mit "
      "Anmeldeseite liegen (dann bitte im Browser anmelden) oder an einer Störung beim Server; bitte später "
      "erneut versuchen. Es wurde nichts geändert.";
  const std::string seite = "<!DOCTYPE html><html><body><form>Zimmernummer</form></body></html>";
  struct Fall {
    std::string name;
    std::string manifest;
    std::string signatur;
    std::string meldung;  // empty: the signature's own error
  };
  // A byte order mark, CR LF and leading blanks don't hide the page. A blank manifest counts as
  // empty even when the signature is a page. Valid JSON signed by an unknown key, and plain text
  // that isn't a page, still end as signature errors.
  const Fall faelle[] = {
      {"login page for both files", seite, seite, webseite},
      {"login page after a byte order mark and blank lines", "\xEF\xBB\xBF\r\n\n  " + seite, seite, webseite},
      {"empty manifest and signature", "", "", leer},
      {"blank manifest", " \r\n", seite, leer},
      {"JSON with a foreign signature", manifestText(), test::Testschluessel().signaturdatei(manifestText()),
       ""},
      {"text that is no page", "Wartungsarbeiten", seite, ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // The offset of `f` in `faelle` gives each case its own folder, "/0" to "/5", so no case reads
    // another case's files.
    const std::string wo = "/" + std::to_string(&f - faelle);
    biete(wo + "/manifest.json", f.manifest);
    biete(wo + "/manifest.json.sig", f.signatur);
    auto r = LadeManifest(lader, Kontext::hintergrund(), server.adresse(wo + "/manifest.json"), keineSperren);
    // Every case must fail, and none of them may report a signing role.
    ASSERT_TRUE(r.Fehler);
    EXPECT_EQ(r.Rolle, Rolle::Keine);
    if (f.meldung.empty()) {
      EXPECT_TRUE(ist(r.Fehler, ErrSignatur)) << r.Fehler.text();
      EXPECT_THAT(r.Fehler.text(), StartsWith("Das Manifest ist nicht gültig signiert"));
    } else {
      EXPECT_EQ(r.Fehler.text(), f.meldung);
      EXPECT_FALSE(ist(r.Fehler, ErrSignatur));
    }
  }
}

TEST_F(LadeManifestTest, WithoutAKeyringNothingIsFetched) {
  // A default-built Lader uses the built-in keys. The test only means something in a build where
  // the first built-in key is empty.
  ASSERT_TRUE(eingebauteSchluessel[0].empty()) << "runs only in the build without keys";
  biete("/a/manifest.json", manifestText());
  const Lader eingebaut;
  auto r = LadeManifest(eingebaut, Kontext::hintergrund(), server.adresse("/a/manifest.json"), keineSperren);
  EXPECT_TRUE(ist(r.Fehler, ErrKeinePruefschluessel));
  // Without a key, no request is made at all, not even for the manifest.
  EXPECT_TRUE(server.anfragen().empty());
}

TEST_F(LadeManifestTest, LocalFolder) {
  test::TempOrdner ordner;
  const std::string m = manifestText();
  test::schreibeDatei(ordner / "manifest.json", m);
  const std::string adresse = "file://" + (ordner / "manifest.json").string();
  auto ohneSignatur = LadeManifest(lader, Kontext::hintergrund(), adresse, keineSperren);
  EXPECT_TRUE(ist(ohneSignatur.Fehler, ErrSignatur));
  // The missing signature is reported as a signature error, quoting the open error for the ".sig"
  // path.
  EXPECT_EQ(ohneSignatur.Fehler.text(),
            "Das Manifest ist nicht gültig signiert: manifest.json.sig nicht geladen: open " +
                (ordner / "manifest.json.sig").string() + ": no such file or directory");

  test::schreibeDatei(ordner / "manifest.json.sig", haupt.signaturdatei(m));
  auto r = LadeManifest(lader, Kontext::hintergrund(), adresse, keineSperren);
  EXPECT_FALSE(r.Fehler) << r.Fehler.text();
  // With the haupt signature in place, the same address loads and reports the main role.
  EXPECT_EQ(r.Rolle, kern::Rolle::Haupt);
}

}  // namespace
}  // namespace kelvora::kern
