// The publisher's whole path as the README tells it: keys made with the
// release tool, a settings file, scripts/veroeffentlichen building the Linux
// patcher for an address on a loopback nginx (a Release build of its own, in
// KELVORA_VEROEFFENTLICHEN_BAUM; the Windows patcher's build is the Windows
// release test's), the release uploaded, and pruefen-online run as the
// script prints it. Then the slips that used to pass: the same release in a
// sub-folder, one signed with a key the patcher does not trust, offers no
// player can run, and a signature that points at nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hilfe/dienst.hpp"
#include "hilfe/elf_programm.hpp"
#include "hilfe/nginx.hpp"
#include "hilfe/notizen.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/vertrauen.hpp"
#include "hilfe/windows_programm.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"

namespace kelvora::test {
namespace {

namespace fs = std::filesystem;

// The address the patcher is built for: its port is fixed per test tree, so a
// later run builds only the keys anew.
const std::string Adresse =
    "https://127.0.0.1:" + std::to_string(KELVORA_VEROEFFENTLICHEN_PORT) + "/kelvora/";

std::string idVon(const std::string& oeffentlich) {
  return kern::SchluesselID(*kern::LiesOeffentlichenSchluessel(oeffentlich));
}

// The line of `text` that begins with `anfang`, or "".
std::string zeile(const std::string& text, const std::string& anfang) {
  std::istringstream zeilen(text);
  for (std::string z; std::getline(zeilen, z);) {
    if (z.starts_with(anfang)) return z;
  }
  return "";
}

Lauf release(const std::vector<std::string>& args) { return fuehreAus(KELVORA_RELEASE_EXE, args); }

class VeroeffentlichenE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    vertrauteTestCA();
    fs::create_directories(www / "kelvora");
    freigebenZumLesen(www.pfad());
    nginx = std::make_unique<Nginx>(
        vertrauteTestCA(),
        setzeEin("  server {\n"
                 "    listen 127.0.0.1:{port} ssl;\n"
                 "    root {www};\n"
                 "  }\n",
                 {{"port", std::to_string(KELVORA_VEROEFFENTLICHEN_PORT)}, {"www", www.pfad().string()}}),
        std::vector{KELVORA_VEROEFFENTLICHEN_PORT});
  }

  // The release folder uploaded under `unter` of the server, manifest and signature last.
  void ladeHoch(const fs::path& release, const std::string& unter) {
    const fs::path ziel = www / unter;
    fs::create_directories(ziel);
    for (const auto& e : fs::directory_iterator(release)) {
      if (!e.path().filename().string().starts_with("manifest.json")) fs::copy(e.path(), ziel);
    }
    for (const char* name : {"manifest.json", "manifest.json.sig"}) {
      fs::copy(release / name, ziel / name, fs::copy_options::overwrite_existing);
    }
    freigebenZumLesen(www.pfad());
  }

  TempOrdner herausgeber;
  TempOrdner www;
  std::unique_ptr<Nginx> nginx;
};

TEST_F(VeroeffentlichenE2E, AReleaseMadeAsTheReadmeSaysReachesPlayersAndTheCheckSaysWhenItWouldNot) {
  // Keys, as the README makes them: outside any source tree, the public halves printed.
  fs::create_directories(herausgeber / "schluessel");
  const Lauf haupt = release({"schluessel", "--privat", (herausgeber / "schluessel" / "haupt.key").string()});
  const Lauf reserve =
      release({"schluessel", "--privat", (herausgeber / "schluessel" / "reserve.key").string()});
  ASSERT_EQ(haupt.code, 0) << haupt.fehler;
  ASSERT_EQ(reserve.code, 0) << reserve.fehler;
  const std::string hauptText = haupt.aus.substr(0, haupt.aus.find('\n'));
  const std::string reserveText = reserve.aus.substr(0, reserve.aus.find('\n'));
  fs::create_directories(herausgeber / "client");
  for (std::string_view datei : kern::ErlaubteDateien) {
    schreibeDatei(herausgeber / "client" / datei, std::string(datei) + ", übersetzt\n");
  }
  schreibeDatei(herausgeber / "einstellungen",
                "# Kelvora, Release 2026.12\n"
                "adresse = " +
                    Adresse +
                    "\n"
                    "hauptschluessel = schluessel/haupt.key\n"
                    "reserveschluessel = " +
                    reserveText +
                    "   # the private half stays offline\n"
                    "zertifikat = keins\n"
                    "version = 1.0.1\n"
                    "release = 2026.12\n"
                    "clientdateien = client\n"
                    "systeme = linux\n");

  // The whole way in one command.
  const std::string baum = KELVORA_VEROEFFENTLICHEN_BAUM;
  const Lauf weg =
      fuehreAus("/usr/bin/env", {"KELVORA_RELEASE_WERKZEUG=" + std::string(KELVORA_RELEASE_EXE),
                                 "KELVORA_LINUX_RELEASE_BUILD=" + baum,
                                 std::string(KELVORA_TEST_QUELLEN) + "/../scripts/veroeffentlichen",
                                 (herausgeber / "einstellungen").string()});
  ASSERT_EQ(weg.code, 0) << weg.aus << weg.fehler;
  const fs::path ausgabe = herausgeber / "release-2026.12";
  const std::string pruefung =
      "  " + std::string(KELVORA_RELEASE_EXE) + " pruefen-online " + Adresse + "manifest.json";
  EXPECT_NE(weg.aus.find("Die Release liegt in " + ausgabe.string() +
                         ". Hochladen in den Ordner, der unter\n  " + Adresse + "\nerreichbar ist"),
            std::string::npos)
      << weg.aus;
  EXPECT_NE(weg.aus.find("       " + (ausgabe / "Kelvora-Patcher-1.0.1-linux-x86_64").string() + "\n"),
            std::string::npos)
      << weg.aus;
  EXPECT_NE(weg.aus.find("  2. danach\n       " + (ausgabe / "manifest.json").string()), std::string::npos)
      << weg.aus;
  EXPECT_TRUE(weg.aus.ends_with(pruefung + "\n")) << weg.aus;

  // Uploaded where the address points, the check run as printed passes, with
  // the keys the offered patcher carries.
  ladeHoch(ausgabe, "kelvora");
  Lauf lauf = release({"pruefen-online", Adresse + "manifest.json"});
  EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
  EXPECT_NE(lauf.aus.find("OK           Signatur: gültig signiert mit Schlüssel-ID " + idVon(hauptText) +
                          " (Hauptschlüssel; Schlüssel der angebotenen Patcher)"),
            std::string::npos)
      << lauf.aus;
  EXPECT_TRUE(zeile(lauf.aus, "OK           Patcher für Linux: ")
                  .ends_with("; holt sein Manifest von dieser Adresse und vertraut dem Signaturschlüssel"))
      << lauf.aus;

  // And a player's copy of that patcher, given nothing but the client folder, finds it.
  const fs::path patcher = fs::path(baum) / "kelvora-patcher";
  fs::create_directories(herausgeber / "spieler");
  schreibeDatei(herausgeber / "spieler" / "ovgame.exe", "spiel");
  const Lauf spieler =
      fuehreAus(patcher.string(), {"--konsole", "--pruefen", "--ordner", (herausgeber / "spieler").string(),
                                   "--konfig", (herausgeber / "patcher.json").string()});
  EXPECT_EQ(spieler.code, 1) << spieler.aus << spieler.fehler;
  EXPECT_NE(spieler.aus.find("Signatur: gültig (Hauptschlüssel)"), std::string::npos) << spieler.aus;

  // The same release in a sub-folder: the patcher still fetches the root's.
  ladeHoch(ausgabe, "kelvora/neu");
  lauf = release({"pruefen-online", Adresse + "neu/manifest.json"});
  EXPECT_EQ(lauf.code, 1) << lauf.aus << lauf.fehler;
  EXPECT_EQ(zeile(lauf.aus, "FEHLER"),
            "FEHLER       Patcher für Linux: Kelvora-Patcher-1.0.1-linux-x86_64 holt sein Manifest von " +
                Adresse + "manifest.json, geprüft wurde " + Adresse +
                "neu/manifest.json: wer es verwendet, erhält diese Release nicht")
      << lauf.aus;

  // New keys and the release signed anew: the check given the new key used to
  // pass, while every installed patcher refuses the signature.
  const Lauf neu = release({"schluessel", "--privat", (herausgeber / "schluessel" / "neu.key").string()});
  ASSERT_EQ(neu.code, 0) << neu.fehler;
  const std::string neuText = neu.aus.substr(0, neu.aus.find('\n'));
  fs::copy_file(ausgabe / "manifest.json", herausgeber / "manifest.json");
  const Lauf signiert = release({"signieren", "--privat", (herausgeber / "schluessel" / "neu.key").string(),
                                 (herausgeber / "manifest.json").string()});
  ASSERT_EQ(signiert.code, 0) << signiert.fehler;
  fs::copy_file(herausgeber / "manifest.json.sig", www / "kelvora" / "manifest.json.sig",
                fs::copy_options::overwrite_existing);
  lauf = release({"pruefen-online", "--schluessel", neuText, Adresse + "manifest.json"});
  EXPECT_EQ(lauf.code, 1) << lauf.aus << lauf.fehler;
  EXPECT_EQ(zeile(lauf.aus, "FEHLER"),
            "FEHLER       Patcher für Linux: Kelvora-Patcher-1.0.1-linux-x86_64 vertraut den Schlüssel-IDs " +
                idVon(hauptText) + " (Hauptschlüssel) und " + idVon(reserveText) +
                " (Reserveschlüssel), nicht der Schlüssel-ID " + idVon(neuText) +
                ", mit der die Release signiert ist: wer es lädt, lehnt jedes so signierte Manifest ab")
      << lauf.aus;
  // paket, asked to sign with that key, refuses the patcher outright.
  std::vector<std::string> args = {"paket",
                                   "--privat",
                                   (herausgeber / "schluessel" / "neu.key").string(),
                                   "--release",
                                   "2026.12",
                                   "--ausgabe",
                                   (herausgeber / "neu").string(),
                                   "--patcher-linux",
                                   patcher.string(),
                                   "--patcher-linux-version",
                                   "1.0.1"};
  for (std::string_view datei : kern::ErlaubteDateien)
    args.push_back((herausgeber / "client" / datei).string());
  lauf = release(args);
  EXPECT_EQ(lauf.code, 2);
  EXPECT_NE(lauf.fehler.find(patcher.string() + " vertraut den Schlüssel-IDs " + idVon(hauptText)),
            std::string::npos)
      << lauf.fehler;

  // Offers no player can run, and a Windows program whose certificate
  // directory points at nothing, beside the real patcher.
  const std::string eintrag = eintragsnotiz(Adresse + "manifest.json", hauptText, reserveText);
  schreibeDatei(herausgeber / "aarch64", elfProgramm(EmAarch64, versionsnotiz("1.0.1") + eintrag));
  schreibeDatei(herausgeber / "arm64.exe", windowsProgramm("1.0.1", PeArm64, eintrag));
  schreibeDatei(herausgeber / "leer.exe",
                windowsProgramm("1.0.1", PeX8664, eintrag, Zertifikatsverweis::InsLeere));
  struct Fall {
    std::vector<std::string> angebot;
    int code;
    std::string meldung;
  };
  const Fall faelle[] = {
      {{"--patcher-linux", (herausgeber / "aarch64").string(), "--patcher-linux-version", "1.0.1"},
       2,
       "aarch64 ist ein Programm für AArch64, nicht für x86-64"},
      {{"--patcher", (herausgeber / "arm64.exe").string(), "--patcher-version", "1.0.1"},
       2,
       "arm64.exe ist ein Programm für ARM64, nicht für x86-64"},
      {{"--patcher", (herausgeber / "leer.exe").string(), "--patcher-version", "1.0.1"},
       0,
       "leer.exe trägt keine Authenticode-Signatur"},
  };
  int n = 0;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.meldung);
    std::vector<std::string> paket = {
        "paket",   "--privat",  (herausgeber / "schluessel" / "haupt.key").string(),     "--release",
        "2026.12", "--ausgabe", (herausgeber / ("fall-" + std::to_string(n++))).string()};
    paket.insert(paket.end(), f.angebot.begin(), f.angebot.end());
    if (f.angebot.front() == "--patcher") {
      paket.insert(paket.end(), {"--patcher-linux", patcher.string(), "--patcher-linux-version", "1.0.1"});
    }
    for (std::string_view datei : kern::ErlaubteDateien)
      paket.push_back((herausgeber / "client" / datei).string());
    lauf = release(paket);
    EXPECT_EQ(lauf.code, f.code) << lauf.fehler;
    EXPECT_NE(lauf.fehler.find(f.meldung), std::string::npos) << lauf.fehler;
  }
}

// Without the publisher's address a release script builds nothing: such a
// patcher would fetch the placeholder's manifest.
TEST_F(VeroeffentlichenE2E, ReleaseScriptsRefuseToBuildWithoutTheAddress) {
  const Lauf schluessel = release({"schluessel", "--privat", (herausgeber / "haupt.key").string()});
  ASSERT_EQ(schluessel.code, 0) << schluessel.fehler;
  const std::string text = schluessel.aus.substr(0, schluessel.aus.find('\n'));
  const std::vector<std::string> vorgaben = {"-DKELVORA_HAUPTSCHLUESSEL=" + text,
                                             "-DKELVORA_RESERVESCHLUESSEL=" + text};
  for (const char* skript : {"linux-release", "windows-release"}) {
    for (const std::string& webseite :
         {std::string(), std::string("-DKELVORA_WEBSEITE=https://kelvora.example/")}) {
      SCOPED_TRACE(std::string(skript) + " " + webseite);
      std::vector<std::string> args = {"KELVORA_LINUX_RELEASE_BUILD=" + (herausgeber / "linux").string(),
                                       "KELVORA_WINDOWS_RELEASE_BUILD=" + (herausgeber / "windows").string(),
                                       std::string(KELVORA_TEST_QUELLEN) + "/../scripts/" + skript};
      args.insert(args.end(), vorgaben.begin(), vorgaben.end());
      if (!webseite.empty()) args.push_back(webseite);
      const Lauf lauf = fuehreAus("/usr/bin/env", args);
      EXPECT_EQ(lauf.code, 1);
      EXPECT_EQ(lauf.fehler,
                std::string(skript) +
                    ": -DKELVORA_WEBSEITE=https://…/ is missing: the address of the folder the release "
                    "is uploaded to, where the patcher fetches manifest.json (without it, the "
                    "placeholder https://kelvora.example/)\n");
      EXPECT_FALSE(fs::exists(herausgeber / "linux"));
      EXPECT_FALSE(fs::exists(herausgeber / "windows"));
    }
  }
}

}  // namespace
}  // namespace kelvora::test
