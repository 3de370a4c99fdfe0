// The publisher's check of a deployed release: the real kelvora-release against
// releases that the real tool built, served by a loopback HTTPS server, each
// spoilt on the server the way a deployment goes wrong.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hilfe/elf_programm.hpp"
#include "hilfe/notizen.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "hilfe/windows_programm.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> zeilenMit(const std::string& text, std::string_view anfang) {
  std::vector<std::string> treffer;
  std::istringstream zeilen(text);
  for (std::string zeile; std::getline(zeilen, zeile);) {
    if (zeile.starts_with(anfang)) treffer.push_back(zeile);
  }
  return treffer;
}

std::string rfc3339(std::chrono::system_clock::time_point t) {
  const time_t sekunden = std::chrono::system_clock::to_time_t(t);
  struct tm utc {};
  gmtime_r(&sekunden, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string schluesselID(const std::string& oeffentlich) {
  return kern::SchluesselID(*kern::LiesOeffentlichenSchluessel(oeffentlich));
}

class OnlinePruefung : public ::testing::Test {
 protected:
  // The tool's temporary folder goes where the test can see that it is gone again.
  void SetUp() override {
    if (const char* vorher = getenv("TMPDIR")) tmpdirVorher_ = vorher;
    setenv("TMPDIR", arbeit.pfad().c_str(), 1);
  }
  void TearDown() override {
    if (tmpdirVorher_) {
      setenv("TMPDIR", tmpdirVorher_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // A release of all four client files under /<name>/, their content marked
  // with `release`, offering the patcher 1.2.0 for Windows and for Linux and
  // demanding `mindest`: by default 1.2.0, above this build's own version,
  // which is the publisher's choice and must not count against the release.
  // `hinweise`, when given, are the notes for the players of release and patchers.
  std::string veroeffentliche(const std::string& name, const std::string& release,
                              const Schluesseldatei& schluessel, const std::string& mindest = "1.2.0",
                              const std::string& linuxVersion = "1.2.0", const std::string& hinweise = "") {
    const fs::path ordner = quellen / release;
    fs::create_directories(ordner);
    std::vector<std::string> args = {"--release", release, "--mindest", mindest};
    if (!hinweise.empty()) {
      schreibeDatei(ordner / "hinweise.txt", hinweise);
      args.insert(args.end(), {"--hinweise", (ordner / "hinweise.txt").string(), "--patcher-hinweise",
                               (ordner / "hinweise.txt").string()});
    }
    for (kern::Zielsystem system : {kern::Zielsystem::Windows, kern::Zielsystem::Linux}) {
      const std::string version = system == kern::Zielsystem::Linux ? linuxVersion : "1.2.0";
      const std::vector<std::string> angebot = angebotsoptionen({patcherDatei(system), version, system});
      args.insert(args.end(), angebot.begin(), angebot.end());
    }
    args.insert(args.end(), {"--ohne-versionseintrag", "--unsigniert"});
    for (std::string_view datei : kern::ErlaubteDateien) {
      schreibeDatei(ordner / datei, std::string(datei) + " von Release " + release + "\n");
      args.push_back((ordner / datei).string());
    }
    return releases.paket(name, schluessel.privat, args);
  }
  std::string veroeffentliche(const std::string& name, const std::string& release = "2026.12") {
    return veroeffentliche(name, release, haupt);
  }

  // A release of all four client files under /<name>/ demanding `mindest` and
  // offering a patcher of that version for `angeboten` only.
  std::string mitAngebotFuer(const std::string& name, const std::string& mindest,
                             std::optional<kern::Zielsystem> angeboten) {
    std::vector<std::string> args = {"--release", "2026.12", "--mindest", mindest};
    if (angeboten) {
      const std::vector<std::string> angebot =
          angebotsoptionen({patcherDatei(*angeboten), mindest, *angeboten});
      args.insert(args.end(), angebot.begin(), angebot.end());
      args.insert(args.end(), {"--ohne-versionseintrag", "--unsigniert"});
    }
    for (std::string_view datei : kern::ErlaubteDateien) {
      schreibeDatei(quellen / datei, std::string(datei) + "\n");
      args.push_back((quellen / datei).string());
    }
    return releases.paket(name, haupt.privat, args);
  }

  // The patcher file offered for `system`, written by schreibePatcher.
  std::string patcherDatei(kern::Zielsystem system) const {
    return (quellen / (system == kern::Zielsystem::Linux ? "patcher-linux" : "patcher.exe")).string();
  }
  void schreibePatcher() {
    schreibeDatei(patcherDatei(kern::Zielsystem::Windows), "MZ Kelvora-Patcher 1.2.0");
    schreibeDatei(patcherDatei(kern::Zielsystem::Linux),
                  "\x7f"
                  "ELF Kelvora-Patcher 1.2.0");
  }

  // The manifest under /<name>/ with `alt` replaced by `neu`, signed anew with `testschluessel`.
  void aendereManifest(const std::string& name, const std::string& alt, const std::string& neu) {
    const fs::path pfad = releases.ordner(name) / "manifest.json";
    std::string text = leseDatei(pfad);
    text.replace(text.find(alt), alt.size(), neu);
    schreibeDatei(pfad, text);
    schreibeDatei(releases.ordner(name) / "manifest.json.sig", testschluessel.signaturdatei(text));
  }
  // The manifest under /<name>/ dated `created` and signed anew with `testschluessel`.
  void datiereUm(const std::string& name, const std::string& created) {
    const std::string text = leseDatei(releases.ordner(name) / "manifest.json");
    aendereManifest(name, kern::ParseManifestFuer(text, kern::HoechsteVersion)->Created, created);
  }

  // The patcher offered for `system` under /<name>/ replaced by `bytes`, the
  // manifest naming its size and SHA-256 and signed anew with `testschluessel`:
  // a release the tool refuses to build, signed by hand.
  void ersetzePatcher(const std::string& name, kern::Zielsystem system, const std::string& bytes) {
    const fs::path pfad = releases.ordner(name) / "manifest.json";
    const kern::PatcherDatei alt =
        *kern::ParseManifestFuer(leseDatei(pfad), kern::HoechsteVersion, system)->Angebot(system);
    schreibeDatei(releases.ordner(name) / alt.Name, bytes);
    std::string text = leseDatei(pfad);
    const std::size_t stelle = text.find(alt.SHA256);
    text.replace(stelle, alt.SHA256.size(), sha256Hex(bytes));
    const std::string groesse = "\"size\": " + std::to_string(alt.Size);
    text.replace(text.find(groesse, stelle), groesse.size(), "\"size\": " + std::to_string(bytes.size()));
    schreibeDatei(pfad, text);
    schreibeDatei(releases.ordner(name) / "manifest.json.sig", testschluessel.signaturdatei(text));
  }

  Lauf pruefe(std::vector<std::string> args) {
    args.insert(args.begin(), "pruefen-online");
    return fuehreAus(KELVORA_RELEASE_EXE, args);
  }

  // The ZIP the release under /<name>/ names: the tool names it after its content.
  std::string zipName(const std::string& name) {
    const std::string text = leseDatei(releases.ordner(name) / "manifest.json");
    return kern::ParseManifestFuer(text, kern::HoechsteVersion).value().Zip.Name;
  }
  std::string erstelltVon(const std::string& name) {
    const std::string text = leseDatei(releases.ordner(name) / "manifest.json");
    return kern::ParseManifestFuer(text, kern::HoechsteVersion).value().Created;
  }

  std::vector<std::string> mitHaupt(const std::string& adresse, std::vector<std::string> weitere = {}) {
    weitere.insert(weitere.begin(), {"--schluessel", haupt.oeffentlich});
    weitere.push_back(adresse);
    return weitere;
  }

  Releaseserver releases;
  TempOrdner quellen;
  TempOrdner schluessel;
  Schluesseldatei haupt = neuerSchluessel(schluessel / "haupt.pem");
  Schluesseldatei fremd = neuerSchluessel(schluessel / "fremd.pem");
  Schluesseldatei reserve = neuerSchluessel(schluessel / "reserve.pem");
  Testschluessel testschluessel;
  TempOrdner arbeit;

 private:
  std::optional<std::string> tmpdirVorher_;
};

TEST_F(OnlinePruefung, GoodDeploymentPassesEveryCheck) {
  schreibePatcher();
  const std::string adresse =
      veroeffentliche("gut", "2026.12", haupt, "1.2.0", "1.2.0", "Neue Inselnamen.\n");
  // Two keys, the signing one second: the line names the one that signed.
  Lauf lauf = pruefe({"--schluessel", fremd.oeffentlich, "--schluessel", haupt.oeffentlich,
                      "--vorige-erstellt", "2026-01-01T00:00:00Z", adresse});

  EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
  const auto ok = zeilenMit(lauf.aus, "OK ");
  ASSERT_EQ(ok.size(), 10u) << lauf.aus;
  const char* const namen[] = {"Abruf",
                               "Signatur",
                               "Manifest",
                               "Client-Dateien",
                               "Erstellt",
                               "ZIP",
                               "ZIP-Inhalt",
                               "Patcher für Windows",
                               "Patcher für Linux",
                               "Zweiter Abruf"};
  for (std::size_t i = 0; i < ok.size(); ++i) {
    EXPECT_TRUE(ok[i].starts_with("OK           " + std::string(namen[i]) + ": ")) << ok[i];
  }
  EXPECT_NE(ok[1].find("Schlüssel-ID " + schluesselID(haupt.oeffentlich)), std::string::npos) << ok[1];
  EXPECT_NE(ok[6].find("alle 4 Dateien"), std::string::npos) << ok[6];
  EXPECT_NE(ok[2].find("min_patcher 1.2.0, mit Hinweisen (16 Bytes): gültig"), std::string::npos) << ok[2];
  EXPECT_NE(ok[7].find("Kelvora-Patcher-1.2.0.exe geladen"), std::string::npos) << ok[7];
  EXPECT_NE(ok[8].find("Kelvora-Patcher-1.2.0-linux-x86_64 geladen"), std::string::npos) << ok[8];
  // Stand-ins carry no record of address and keys: said, and not held against them.
  for (const std::string& zeile : {ok[7], ok[8]}) {
    EXPECT_TRUE(
        zeile.ends_with("es trägt keinen Eintrag von Manifest-Adresse und Schlüsseln in sich (ein älterer "
                        "Build oder ein Platzhalter), daher nicht mit dieser Adresse und dem "
                        "Signaturschlüssel verglichen"))
        << zeile;
  }
  EXPECT_NE(lauf.aus.find("Ergebnis: alle 10 Prüfungen bestanden\n"), std::string::npos) << lauf.aus;
  // In a pipe there is no progress, and nothing stays behind.
  EXPECT_EQ(lauf.fehler, "");
  EXPECT_TRUE(fs::is_empty(arbeit.pfad()));
}

// A release the publisher signs with the reserve key on purpose passes when
// announced, and a minimum this tool's own version meets needs no offer (one
// above it passes with an offer that meets it: GoodDeploymentPassesEveryCheck).
TEST_F(OnlinePruefung, AnnouncedReserveKeyAndReachableMinimumPass) {
  schreibePatcher();
  struct Fall {
    std::string name;
    std::function<std::vector<std::string>(const std::string& name)> aufbau;
    std::string pruefung;
    std::string teil;
  };
  const Fall faelle[] = {
      {"reserve-erwartet",
       [&](const std::string& name) {
         return mitHaupt(veroeffentliche(name, "2026.12", reserve),
                         {"--reserve-schluessel", reserve.oeffentlich, "--reserve-erwartet"});
       },
       "Signatur", "(Reserveschlüssel), wie mit --reserve-erwartet angekündigt"},
      {"mindest-erreichbar",
       [&](const std::string& name) {
         return mitHaupt(mitAngebotFuer(name, std::string(kern::PatcherVersion), std::nullopt));
       },
       "Patcher für Linux",
       "das Manifest bietet keinen Patcher für Linux an; min_patcher " + std::string(kern::PatcherVersion)},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Lauf lauf = pruefe(fall.aufbau(fall.name));
    EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
    EXPECT_NE(lauf.aus.find("OK           " + fall.pruefung + ": "), std::string::npos) << lauf.aus;
    EXPECT_NE(lauf.aus.find(fall.teil), std::string::npos) << lauf.aus;
  }
}

// Progress goes to a person watching, never into a pipe (every other test here
// reads a pipe and finds standard error empty).
TEST_F(OnlinePruefung, ProgressShowsOnATerminal) {
  schreibePatcher();
  const std::string adresse = veroeffentliche("terminal");
  const std::string befehl = std::string("'") + KELVORA_RELEASE_EXE + "' pruefen-online --schluessel '" +
                             haupt.oeffentlich + "' '" + adresse + "'";
  // script(1) runs the tool on a pseudo-terminal and passes on what it shows.
  Lauf lauf = fuehreAus("/usr/bin/script", {"-q", "-e", "-c", befehl, "/dev/null"});

  EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
  for (const std::string& datei : {zipName("terminal"), std::string("Kelvora-Patcher-1.2.0.exe"),
                                   std::string("Kelvora-Patcher-1.2.0-linux-x86_64")}) {
    EXPECT_NE(lauf.aus.find("\r" + datei + ": 100 % ("), std::string::npos) << lauf.aus;
  }
  // The progress line is blanked out before the result is written over it.
  EXPECT_NE(lauf.aus.find(" \rOK           ZIP: "), std::string::npos) << lauf.aus;
  EXPECT_NE(lauf.aus.find("Ergebnis: alle 10 Prüfungen bestanden"), std::string::npos) << lauf.aus;
  EXPECT_TRUE(fs::is_empty(arbeit.pfad()));
}

TEST_F(OnlinePruefung, EachBrokenDeploymentFailsNamingItsFault) {
  schreibePatcher();
  const std::string http = "http://127.0.0.1:" + std::to_string(releases.server().port());

  struct Fall {
    std::string name;
    // Publishes the deployment under /<name>/ and returns the tool's arguments.
    std::function<std::vector<std::string>(const std::string& name)> aufbau;
    std::string pruefung;  // the check that fails
    std::string teil;      // in its line
    int uebersprungen;
  };
  // A good deployment with `datei` missing on the server.
  const auto ohne = [&](std::string datei) {
    return [&, datei](const std::string& name) {
      const std::string adresse = veroeffentliche(name);
      fs::remove(releases.ordner(name) / datei);
      return mitHaupt(adresse);
    };
  };
  // A release demanding more than this tool's version, offering a patcher for `angeboten` only.
  const auto mindestNurFuer = [&](kern::Zielsystem angeboten) {
    return [&, angeboten](const std::string& name) {
      return mitHaupt(mitAngebotFuer(name, "99.0.0", angeboten));
    };
  };
  const auto ohneAngebotFuer = [](const std::string& system) {
    return "min_patcher 99.0.0 liegt über der Patcher-Version " + std::string(kern::PatcherVersion) +
           " dieses Werkzeugs, und das Manifest bietet keinen Patcher für " + system + " an";
  };
  // A release demanding `mindest`, the Linux patcher at `linuxVersion`, whose minimum
  // is raised to `neu` afterwards and signed anew.
  const auto mindestAngehoben = [&](std::string mindest, std::string linuxVersion, std::string neu) {
    return [&, mindest, linuxVersion, neu](const std::string& name) {
      const std::string adresse = veroeffentliche(name, "2026.12", haupt, mindest, linuxVersion);
      aendereManifest(name, "\"min_patcher\": \"" + mindest + "\"", "\"min_patcher\": \"" + neu + "\"");
      return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
    };
  };
  const Fall faelle[] = {
      {"fehlt",
       [&](const std::string&) { return mitHaupt(releases.server().adresse("/fehlt/manifest.json")); },
       "Abruf", "Manifest nicht geladen: ", 9},
      {"alte-zip",
       [&](const std::string& name) {
         veroeffentliche("alte-zip-vorher", "2026.11");
         const std::string adresse = veroeffentliche(name);
         fs::copy_file(releases.ordner("alte-zip-vorher") / zipName("alte-zip-vorher"),
                       releases.ordner(name) / zipName(name), fs::copy_options::overwrite_existing);
         return mitHaupt(adresse);
       },
       "ZIP", "ZIP passt nicht zum Manifest: ", 1},
      {"alte-signatur",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name, "2026.11");
         veroeffentliche("alte-signatur-neu", "2026.12");
         fs::copy_file(releases.ordner("alte-signatur-neu") / "manifest.json",
                       releases.ordner(name) / "manifest.json", fs::copy_options::overwrite_existing);
         return mitHaupt(adresse);
       },
       "Signatur", "passt nicht zum Manifest", 7},
      {"fremder-schluessel",
       [&](const std::string& name) { return mitHaupt(veroeffentliche(name, "2026.12", fremd)); }, "Signatur",
       "unbekannte Schlüssel-ID \"" + schluesselID(fremd.oeffentlich) + "\"", 7},
      {"zukunft",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         datiereUm(name, rfc3339(std::chrono::system_clock::now() + std::chrono::days(7)));
         return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
       },
       "Erstellt", "mehr als 6m0s nach der Uhr dieses Rechners", 0},
      // Players take it, and then refuse every release made in the next 20 hours.
      {"bald",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         datiereUm(name, rfc3339(std::chrono::system_clock::now() + std::chrono::hours(20)));
         return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
       },
       "Erstellt", "mehr als 6m0s nach der Uhr dieses Rechners", 0},
      {"reserve",
       [&](const std::string& name) {
         return mitHaupt(veroeffentliche(name, "2026.12", reserve),
                         {"--reserve-schluessel", reserve.oeffentlich});
       },
       "Signatur",
       "gültig signiert mit Schlüssel-ID " + schluesselID(reserve.oeffentlich) +
           " (Reserveschlüssel), aber ohne --reserve-erwartet: jeder Patcher, der dieses Manifest lädt, "
           "lehnt den Hauptschlüssel danach für immer ab",
       0},
      // Players on the system without an offer are told to update with no way to do it.
      {"mindest-ohne-angebot", mindestNurFuer(kern::Zielsystem::Linux), "Patcher für Windows",
       ohneAngebotFuer("Windows"), 0},
      {"mindest-ohne-linux-angebot", mindestNurFuer(kern::Zielsystem::Windows), "Patcher für Linux",
       ohneAngebotFuer("Linux"), 0},
      {"wie-voriger",
       [&](const std::string& name) {
         // The previous release itself, still delivered: its own time is not later.
         const std::string adresse = veroeffentliche(name);
         return mitHaupt(adresse, {"--vorige-erstellt", erstelltVon(name)});
       },
       "Erstellt", "der Server oder ein Cache davor liefert noch die vorige Release aus", 0},
      {"vor-voriger",
       [&](const std::string& name) {
         return mitHaupt(veroeffentliche(name), {"--vorige-erstellt", "2099-01-01T00:00:00+01:00"});
       },
       "Erstellt", "vor der vorigen Release (2099-01-01T00:00:00+01:00)", 0},
      {"ohne-patcher", ohne("Kelvora-Patcher-1.2.0.exe"), "Patcher für Windows",
       "Patcher nicht geladen: ", 0},
      {"ohne-linux-patcher", ohne("Kelvora-Patcher-1.2.0-linux-x86_64"), "Patcher für Linux",
       "Patcher nicht geladen: ", 0},
      {"linux-angebot-falsch-benannt",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         aendereManifest(name, "Kelvora-Patcher-1.2.0-linux-x86_64", "Kelvora-Patcher-1.2.0-linux");
         return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
       },
       "Manifest",
       "Manifest: Patcher-Datei \"Kelvora-Patcher-1.2.0-linux\" muss Kelvora-Patcher-1.2.0-linux-x86_64 "
       "heißen",
       6},
      // Notes no player's patcher shows, signed by hand.
      {"hinweise-mit-markup",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         aendereManifest(name, "\"release\": \"2026.12\"",
                         "\"release\": \"2026.12\", \"notes\": \"<script>neu</script>\"");
         return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
       },
       "Manifest", "Manifest: Hinweise enthalten Markup (< oder >)", 6},
      {"patcher-hinweise-mit-steuerzeichen",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         aendereManifest(name, "\"version\": \"1.2.0\"", "\"version\": \"1.2.0\", \"notes\": \"a\\u0007\"");
         return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
       },
       "Manifest", "Manifest: Patcher-Hinweise enthalten das nicht druckbare Zeichen U+0007", 6},
      // The release tool refuses to build these; signed by hand they still reach the server.
      {"angebot-zu-alt", mindestAngehoben("1.2.0", "1.3.0", "1.3.0"), "Patcher für Windows",
       "das Angebot 1.2.0 ist älter als min_patcher 1.3.0", 0},
      {"linux-angebot-zu-alt", mindestAngehoben("1.1.0", "1.1.0", "1.2.0"), "Patcher für Linux",
       "das Angebot 1.1.0 ist älter als min_patcher 1.2.0", 0},
      // Programs no player's patcher can start.
      {"aarch64",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         ersetzePatcher(name, kern::Zielsystem::Linux, elfProgramm(EmAarch64, versionsnotiz("1.2.0")));
         return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
       },
       "Patcher für Linux",
       "Kelvora-Patcher-1.2.0-linux-x86_64 ist ein Programm für AArch64, nicht für x86-64", 0},
      {"arm64",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         ersetzePatcher(name, kern::Zielsystem::Windows, windowsProgramm("1.2.0", PeArm64));
         return std::vector<std::string>{"--schluessel", testschluessel.text(), adresse};
       },
       "Patcher für Windows", "Kelvora-Patcher-1.2.0.exe ist ein Programm für ARM64, nicht für x86-64", 0},
      {"anderer-patcher",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         schreibeDatei(releases.ordner(name) / "Kelvora-Patcher-1.2.0.exe", "MZ Kelvora-Patcher 1.1.9");
         return mitHaupt(adresse);
       },
       "Patcher für Windows", "Patcher-Datei passt nicht zum Manifest: SHA-256 ", 0},
      {"umleitung-http",
       [&](const std::string& name) {
         const std::string adresse = veroeffentliche(name);
         const std::string pfad = "/" + name + "/" + zipName(name);
         fs::remove(releases.ordner(name) / zipName(name));
         releases.server().server().Get(pfad, [http, pfad](const httplib::Request&, httplib::Response& r) {
           r.set_redirect(http + pfad);
         });
         return mitHaupt(adresse);
       },
       "ZIP", "Weiterleitung nach " + http + "/umleitung-http/kelvora-2026.12-", 1},
      {"cache",
       [&](const std::string& name) {
         // The first fetch gets this release, every later one the next.
         const std::string adresse = veroeffentliche(name);
         veroeffentliche("cache-neu", "2026.13");
         for (std::string datei : {"manifest.json", "manifest.json.sig"}) {
           auto antworten = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
               leseDatei(releases.ordner(name) / datei), leseDatei(releases.ordner("cache-neu") / datei)});
           fs::remove(releases.ordner(name) / datei);
           auto abrufe = std::make_shared<std::atomic<int>>(0);
           releases.server().server().Get("/" + name + "/" + datei,
                                          [antworten, abrufe](const httplib::Request&, httplib::Response& r) {
                                            const int n = abrufe->fetch_add(1);
                                            r.set_content((*antworten)[n == 0 ? 0 : 1], "application/json");
                                          });
         }
         return mitHaupt(adresse);
       },
       "Zweiter Abruf", "manifest.json und manifest.json.sig haben beim zweiten Abruf andere Bytes", 0},
  };

  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    Lauf lauf = pruefe(fall.aufbau(fall.name));
    EXPECT_EQ(lauf.code, 1) << lauf.aus << lauf.fehler;
    const auto fehler = zeilenMit(lauf.aus, "FEHLER");
    ASSERT_EQ(fehler.size(), 1u) << lauf.aus;
    EXPECT_TRUE(fehler[0].starts_with("FEHLER       " + fall.pruefung + ": ")) << fehler[0];
    EXPECT_NE(fehler[0].find(fall.teil), std::string::npos) << fehler[0];
    EXPECT_EQ(zeilenMit(lauf.aus, "übersprungen").size(), static_cast<std::size_t>(fall.uebersprungen))
        << lauf.aus;
    EXPECT_NE(lauf.aus.find(", " + std::to_string(fall.uebersprungen) + " übersprungen\n"),
              std::string::npos);
    EXPECT_EQ(lauf.fehler, "");
    EXPECT_TRUE(fs::is_empty(arbeit.pfad()));
  }
}

// The offers carry the address they fetch and the keys they trust: what is
// checked is compared with them, a file:// address included, and without
// --schluessel their keys judge the signature. Fixtures stand for the builds
// here; the publisher's path with real builds is VeroeffentlichenE2E.
TEST_F(OnlinePruefung, OffersAreComparedWithTheAddressAndTheSigningKey) {
  const std::string adresse = releases.server().adresse("/vergleich/manifest.json");
  const std::string eintrag = eintragsnotiz(adresse, haupt.oeffentlich, reserve.oeffentlich);
  schreibeDatei(patcherDatei(kern::Zielsystem::Windows), windowsProgramm("1.2.0", PeX8664, eintrag));
  schreibeDatei(patcherDatei(kern::Zielsystem::Linux),
                elfProgramm(EmX8664, versionsnotiz("1.2.0") + eintrag));
  std::vector<std::string> args = {"--release", "2026.12"};
  for (kern::Zielsystem system : {kern::Zielsystem::Windows, kern::Zielsystem::Linux}) {
    const auto angebot = angebotsoptionen({patcherDatei(system), "1.2.0", system});
    args.insert(args.end(), angebot.begin(), angebot.end());
  }
  args.push_back("--unsigniert");
  for (std::string_view datei : kern::ErlaubteDateien) {
    schreibeDatei(quellen / datei, std::string(datei) + "\n");
    args.push_back((quellen / datei).string());
  }
  ASSERT_EQ(releases.paket("vergleich", haupt.privat, args), adresse);
  const std::string vergleich = "; holt sein Manifest von dieser Adresse und vertraut dem Signaturschlüssel";

  // No key given: the offers' keys judge, and both offers match.
  Lauf lauf = pruefe({adresse});
  EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
  EXPECT_NE(
      lauf.aus.find("OK           Signatur: gültig signiert mit Schlüssel-ID " +
                    schluesselID(haupt.oeffentlich) + " (Hauptschlüssel; Schlüssel der angebotenen Patcher)"),
      std::string::npos)
      << lauf.aus;
  for (const std::string system : {"Windows", "Linux"}) {
    const auto zeile = zeilenMit(lauf.aus, "OK           Patcher für " + system + ": ");
    ASSERT_EQ(zeile.size(), 1u) << lauf.aus;
    EXPECT_TRUE(zeile[0].ends_with(vergleich)) << zeile[0];
  }

  // The same release read from a folder: the offers fetch another address.
  const std::string datei = "file://" + releases.ordner("vergleich").string() + "/manifest.json";
  lauf = pruefe({datei});
  EXPECT_EQ(lauf.code, 1) << lauf.aus << lauf.fehler;
  const auto fehler = zeilenMit(lauf.aus, "FEHLER");
  ASSERT_EQ(fehler.size(), 2u) << lauf.aus;
  for (const std::string& zeile : fehler) {
    EXPECT_NE(zeile.find(" holt sein Manifest von " + adresse + ", geprüft wurde " + datei +
                         ": wer es verwendet, erhält diese Release nicht"),
              std::string::npos)
        << zeile;
  }
}

// Without keys of its own and without an offer that carries keys, the tool
// tells the publisher which keys to give, not a player which patcher to use.
TEST_F(OnlinePruefung, WithoutKeysAnywhereItSaysWhichToGive) {
  ASSERT_TRUE(kern::eingebauteSchluessel[0].empty()) << "runs only in the build without keys";
  schreibePatcher();
  Lauf lauf = pruefe({veroeffentliche("ohne-schluessel")});
  EXPECT_EQ(lauf.code, 1) << lauf.aus << lauf.fehler;
  const auto fehler = zeilenMit(lauf.aus, "FEHLER");
  ASSERT_EQ(fehler.size(), 1u) << lauf.aus;
  EXPECT_EQ(
      fehler[0],
      "FEHLER       Signatur: keine Schlüssel zum Prüfen: das Manifest bietet keinen Patcher an, der seine "
      "Schlüssel in sich trägt, und in dieses Werkzeug sind keine eingebaut. Die öffentlichen Schlüssel "
      "angeben, die die Patcher der Spieler in sich tragen: --schluessel ed25519:… (Hauptschlüssel) und "
      "--reserve-schluessel ed25519:… (Reserveschlüssel), wie „kelvora-release oeffentlich --privat "
      "DATEI“ sie zeigt");
  EXPECT_EQ(lauf.aus.find("bitte den veröffentlichten Patcher"), std::string::npos) << lauf.aus;
  EXPECT_TRUE(fs::is_empty(arbeit.pfad()));
}

// A temporary folder that cannot be made ends the check with an error line,
// as every other wrong call does.
TEST_F(OnlinePruefung, AnUnusableTemporaryFolderEndsWithTwo) {
  setenv("TMPDIR", "/nonexistent", 1);
  Lauf lauf = pruefe(mitHaupt(releases.server().adresse("/nie/manifest.json")));
  EXPECT_EQ(lauf.code, 2) << lauf.fehler;
  EXPECT_EQ(lauf.aus, "");
  EXPECT_TRUE(
      lauf.fehler.starts_with("kelvora-release pruefen-online: Arbeitsordner nicht angelegt: kein Ordner "
                              "für temporäre Dateien (TMPDIR): "))
      << lauf.fehler;
  EXPECT_TRUE(releases.server().anfragen().empty());
}

TEST_F(OnlinePruefung, WrongUseEndsWithTwoBeforeAnythingIsFetched) {
  const std::string adresse = releases.server().adresse("/nie/manifest.json");
  struct Fall {
    std::vector<std::string> args;
    std::string meldung;
  };
  const Fall faelle[] = {
      {{"--schluessel", haupt.oeffentlich}, "Manifest-Adresse fehlt"},
      {{"--schluessel", haupt.oeffentlich, adresse, adresse}, "unerwartetes Argument"},
      {{"--schlussel", haupt.oeffentlich, adresse}, "unbekannte Option \"--schlussel\""},
      {{"--schluessel", "ed25519:kaputt", adresse}, ""},
      {{"--schluessel", haupt.oeffentlich, "http://127.0.0.1/manifest.json"}, "nur HTTPS"},
      {{"--schluessel", haupt.oeffentlich, "--vorige-erstellt", "gestern", adresse},
       "--vorige-erstellt \"gestern\" ist kein RFC-3339-Zeitpunkt"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(::testing::PrintToString(fall.args));
    Lauf lauf = pruefe(fall.args);
    EXPECT_EQ(lauf.code, 2);
    EXPECT_EQ(lauf.aus, "");
    EXPECT_TRUE(lauf.fehler.starts_with("kelvora-release pruefen-online: ")) << lauf.fehler;
    EXPECT_NE(lauf.fehler.find(fall.meldung), std::string::npos) << lauf.fehler;
  }
  EXPECT_TRUE(releases.server().anfragen().empty());
  EXPECT_TRUE(fs::is_empty(arbeit.pfad()));
}

// Without --schluessel the keys built into this build judge, as a player's
// patcher does; these run in the build with the test keys.
TEST_F(OnlinePruefung, BuiltInKeysJudgeWhenNoneAreGiven) {
  const char* schluesselOrdner = std::getenv("KELVORA_TEST_SCHLUESSEL");
  ASSERT_FALSE(kern::eingebauteSchluessel[0].empty()) << "runs only in the build with the test keys";
  ASSERT_NE(schluesselOrdner, nullptr) << "needs the test keys' folder in KELVORA_TEST_SCHLUESSEL";
  schreibePatcher();
  const Schluesseldatei eingebaut = vorhandenerSchluessel(fs::path(schluesselOrdner) / "reserve.key");
  const std::string adresse = veroeffentliche("eingebaut", "2026.12", eingebaut);

  // The built-in reserve key is known as such: it passes only when announced.
  Lauf lauf = pruefe({adresse});
  EXPECT_EQ(lauf.code, 1) << lauf.aus << lauf.fehler;
  EXPECT_NE(lauf.aus.find("FEHLER       Signatur: gültig signiert mit Schlüssel-ID " +
                          schluesselID(eingebaut.oeffentlich) +
                          " (Reserveschlüssel; in dieses Werkzeug eingebaute Schlüssel), aber ohne "
                          "--reserve-erwartet"),
            std::string::npos)
      << lauf.aus;

  lauf = pruefe({"--reserve-erwartet", adresse});
  EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
  EXPECT_NE(
      lauf.aus.find(
          "OK           Signatur: gültig signiert mit Schlüssel-ID " + schluesselID(eingebaut.oeffentlich) +
          " (Reserveschlüssel; in dieses Werkzeug eingebaute Schlüssel), wie mit --reserve-erwartet"),
      std::string::npos)
      << lauf.aus;
}

}  // namespace
}  // namespace kelvora::test
