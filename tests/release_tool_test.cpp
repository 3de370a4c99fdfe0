// The publisher's tool, run as the real executable on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "kern/schluessel.hpp"
#include "kern/signatur.hpp"

namespace kelvora::test {
namespace {

namespace fs = std::filesystem;

Lauf release(const std::vector<std::string>& args, const fs::path& ordner = {}) {
  return fuehreAus(KELVORA_RELEASE_EXE, args, ordner);
}

// Names in a folder, sorted, so a test can see that nothing was left behind.
std::vector<std::string> inhalt(const fs::path& ordner) {
  std::vector<std::string> namen;
  for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename().string());
  std::sort(namen.begin(), namen.end());
  return namen;
}

class ReleaseTool : public ::testing::Test {
 protected:
  // Makes a key with the tool and returns its public key text.
  std::string neuerSchluessel(const std::string& name = "privat.pem") {
    Lauf l = release({"schluessel", "--privat", (ordner / name).string()});
    EXPECT_EQ(l.code, 0) << l.fehler;
    return l.aus.empty() ? std::string() : l.aus.substr(0, l.aus.size() - 1);
  }

  TempOrdner ordner;
  const std::string manifest = "{\r\n  \"schema\": 1,\r\n  \"release\": \"2024-05\"\t}";
};

TEST_F(ReleaseTool, KeySignAndVerifyRoundTrip) {
  Lauf erzeugt = release({"schluessel", "--privat", (ordner / "privat.pem").string()});
  ASSERT_EQ(erzeugt.code, 0) << erzeugt.fehler;
  // The public key is the only line; the private key appears nowhere but its file.
  ASSERT_EQ(erzeugt.aus.size(), 52u);
  EXPECT_EQ(erzeugt.aus.back(), '\n');
  const std::string pub = erzeugt.aus.substr(0, 51);
  ASSERT_TRUE(kern::LiesOeffentlichenSchluessel(pub)) << pub;
  EXPECT_EQ(erzeugt.fehler, "");
  struct stat info {};
  ASSERT_EQ(stat((ordner / "privat.pem").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(inhalt(ordner.pfad()), std::vector<std::string>{"privat.pem"});

  Lauf oeffentlich = release({"oeffentlich", "--privat", (ordner / "privat.pem").string()});
  ASSERT_EQ(oeffentlich.code, 0) << oeffentlich.fehler;
  EXPECT_EQ(oeffentlich.aus, erzeugt.aus);

  schreibeDatei(ordner / "manifest.json", manifest);
  Lauf signiert = release({"signieren", "--privat", "privat.pem", "manifest.json"}, ordner.pfad());
  ASSERT_EQ(signiert.code, 0) << signiert.fehler;
  const std::string sig = leseDatei(ordner / "manifest.json.sig");
  ASSERT_EQ(sig.size(), kern::SignaturBytes);

  // The core's check accepts it under either role, for the bytes exactly as written.
  Testschluessel anderer;
  auto alsHaupt = kern::NeuerSchluesselbund(pub, anderer.text());
  ASSERT_TRUE(alsHaupt);
  auto rolle = alsHaupt->PruefeSignatur(manifest, sig, {});
  ASSERT_TRUE(rolle) << rolle.error().text();
  EXPECT_EQ(*rolle, "Hauptschlüssel");
  auto alsReserve = kern::NeuerSchluesselbund(anderer.text(), pub);
  ASSERT_TRUE(alsReserve);
  EXPECT_EQ(alsReserve->PruefeSignatur(manifest, sig, {}).value_or(""), "Reserveschlüssel");

  Lauf geprueft = release({"pruefen", "--schluessel", pub, (ordner / "manifest.json").string()});
  EXPECT_EQ(geprueft.code, 0) << geprueft.fehler;

  // One changed byte fails both checks.
  std::string anders = manifest;
  anders[3] ^= 0x01;
  schreibeDatei(ordner / "manifest.json", anders);
  EXPECT_FALSE(alsHaupt->PruefeSignatur(anders, sig, {}));
  Lauf falsch = release({"pruefen", "--schluessel", pub, (ordner / "manifest.json").string()});
  EXPECT_EQ(falsch.code, 2);
  EXPECT_NE(falsch.fehler.find(std::string(kern::ErrSignatur.text) + ": Signatur ("), std::string::npos)
      << falsch.fehler;
  EXPECT_NE(falsch.fehler.find("passt nicht zum Manifest"), std::string::npos) << falsch.fehler;
}

TEST_F(ReleaseTool, PruefenGivesTheChecksMessages) {
  const std::string pub = neuerSchluessel();
  Testschluessel fremd;
  schreibeDatei(ordner / "manifest.json", manifest);
  const std::string prefix = std::string(kern::ErrSignatur.text) + ": ";
  struct Fall {
    std::string name, sig, meldung;
  };
  const std::vector<Fall> faelle = {
      {"fremder Schlüssel", fremd.signaturdatei(manifest),
       prefix + "unbekannte Schlüssel-ID \"" + fremd.id() + "\" in manifest.json.sig"},
      {"CR LF", fremd.signaturdatei(manifest).insert(103, "\r"),
       prefix + "manifest.json.sig hat 105 statt 104 Bytes"},
      {"viel zu lang", std::string(5000, 'a'), prefix + "manifest.json.sig hat 105 statt 104 Bytes"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    schreibeDatei(ordner / "manifest.json.sig", f.sig);
    Lauf l = release({"pruefen", "--schluessel", pub, "manifest.json"}, ordner.pfad());
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
  }
}

TEST_F(ReleaseTool, NeverOverwritesAnExistingKeyFile) {
  neuerSchluessel();
  const std::string vorher = leseDatei(ordner / "privat.pem");
  Lauf l = release({"schluessel", "--privat", "privat.pem"}, ordner.pfad());
  EXPECT_EQ(l.code, 2);
  EXPECT_EQ(l.aus, "");
  EXPECT_NE(l.fehler.find("existiert bereits"), std::string::npos) << l.fehler;
  EXPECT_EQ(leseDatei(ordner / "privat.pem"), vorher);
  EXPECT_EQ(inhalt(ordner.pfad()), std::vector<std::string>{"privat.pem"});
}

TEST_F(ReleaseTool, BadInputFailsInGermanAndLeavesNoOutput) {
  neuerSchluessel();
  const std::string pem = leseDatei(ordner / "privat.pem");
  schreibeDatei(ordner / "kurz.pem", pem.substr(0, pem.size() / 2));
  fs::permissions(ordner / "kurz.pem", fs::perms::owner_read | fs::perms::owner_write);
  schreibeDatei(ordner / "offen.pem", pem);
  fs::permissions(ordner / "offen.pem",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  schreibeDatei(ordner / "manifest.json", manifest);
  schreibeDatei(ordner / "manifest.json.sig", "alte Signatur");
  const auto vorher = inhalt(ordner.pfad());

  struct Fall {
    std::vector<std::string> args;
    std::string meldung;
  };
  const std::vector<Fall> faelle = {
      {{"signieren", "--privat", "fehlt.pem", "manifest.json"}, "Schlüsseldatei fehlt.pem gibt es nicht"},
      {{"signieren", "--privat", "kurz.pem", "manifest.json"},
       "Schlüsseldatei kurz.pem enthält keinen privaten Ed25519-Schlüssel"},
      {{"signieren", "--privat", "offen.pem", "manifest.json"},
       "Schlüsseldatei offen.pem ist für andere zugänglich (Rechte 0604)"},
      {{"signieren", "--privat", "privat.pem", "--kurz", "manifest.json"}, "unbekannte Option \"--kurz\""},
      {{"signieren", "manifest.json"}, "Option --privat fehlt"},
      {{"signieren", "--privat", "privat.pem"}, "MANIFEST fehlt"},
      {{"signieren", "--privat", "privat.pem", "manifest.json", "zwei.json"},
       "unerwartetes Argument \"zwei.json\""},
      {{"signieren", "--privat", "privat.pem", "nichts.json"}, "Datei nichts.json gibt es nicht"},
      {{"signieren", "--privat"}, "Option --privat braucht einen Wert"},
      {{"oeffentlich", "--privat", "offen.pem"}, "ist für andere zugänglich"},
      {{"pruefen", "--schluessel", "ED25519:abc", "manifest.json"},
       "öffentlicher Schlüssel muss mit \"ed25519:\" beginnen"},
      {{"pruefen", "manifest.json"}, "Option --schluessel fehlt"},
      {{"signiere"}, "unbekannter Befehl \"signiere\""},
      {{}, "Aufruf:"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.args));
    Lauf l = release(f.args, ordner.pfad());
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
    EXPECT_EQ(l.fehler.find("PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(inhalt(ordner.pfad()), vorher);
    EXPECT_EQ(leseDatei(ordner / "manifest.json.sig"), "alte Signatur");
  }
}

TEST_F(ReleaseTool, RefusesAManifestTheCheckWouldNeverRead) {
  neuerSchluessel();
  schreibeDatei(ordner / "manifest.json", std::string(65537, ' '));
  Lauf l = release({"signieren", "--privat", "privat.pem", "manifest.json"}, ordner.pfad());
  EXPECT_EQ(l.code, 2);
  EXPECT_NE(l.fehler.find("Datei manifest.json ist größer als 65536 Bytes"), std::string::npos) << l.fehler;
  EXPECT_FALSE(fs::exists(ordner / "manifest.json.sig"));
}

}  // namespace
}  // namespace kelvora::test
