// The Linux release as players get it: the program scripts/linux-release
// builds with the test keys, offered by the release tool as the Linux patcher
// beside a Windows one, run in a root that holds glibc's own package and
// nothing else, against a loopback HTTPS server that the test CA vouches for.
// scripts/test-linux-release builds the program and the root into the test
// tree before these run (the fixture LinuxRelease); the private keys are the
// tree's test keys (KELVORA_TEST_SCHLUESSEL).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hilfe/client_ordner.hpp"
#include "hilfe/patcherstart.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/vertrauen.hpp"
#include "kern/echtheit/manifest.hpp"

namespace kelvora::test {
namespace {

namespace fs = std::filesystem;

class LinuxRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* schluessel = std::getenv("KELVORA_TEST_SCHLUESSEL");
    ASSERT_NE(schluessel, nullptr) << "needs the test keys' folder in KELVORA_TEST_SCHLUESSEL";
    const std::string programm = KELVORA_LINUX_RELEASE;
    const fs::path wurzel = KELVORA_GLIBC_WURZEL;
    ASSERT_TRUE(fs::is_regular_file(programm))
        << programm << " is missing: scripts/test-linux-release builds it (the fixture LinuxRelease)";
    ASSERT_TRUE(fs::exists(wurzel / "lib64" / "ld-linux-x86-64.so.2"))
        << wurzel << " holds no glibc: scripts/test-linux-release makes it (the fixture LinuxRelease)";
    release = programm;
    privat = std::string(schluessel) + "/haupt.key";
    version = versionVon(release);
    // This test's own folder inside the root, seen there as `innen`.
    std::string muster = (wurzel / "lauf-XXXXXX").string();
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    this->wurzel = wurzel;
    aussen = muster;
    innen = "/" + aussen.filename().string();
    fs::copy_file(release, aussen / "kelvora-patcher");
    fs::create_directory(aussen / "client");
    schreibeDatei(aussen / "client" / "ovgame.exe", "spiel");
    schreibeDatei(aussen / "ca.pem", vertrauteTestCA().pem());
  }
  void TearDown() override {
    if (!aussen.empty()) fs::remove_all(aussen);
  }

  // Runs the program inside the root, trusting the test CA there.
  Lauf imRoot(std::vector<std::string> args) {
    args.insert(args.begin(), {"SSL_CERT_FILE=" + innen + "/ca.pem", "/usr/sbin/chroot", wurzel.string(),
                               innen + "/kelvora-patcher"});
    return fuehreAus("/usr/bin/env", args);
  }

  std::string release;
  std::string privat;
  std::string version;
  fs::path wurzel;
  fs::path aussen;
  std::string innen;
  Releaseserver releases;
};

TEST_F(LinuxRelease, ChecksAndUpdatesInARootWithOnlyGlibc) {
  TempOrdner quellen;
  schreibeDatei(quellen / "patcher.exe", "MZ der Windows-Patcher");
  const std::string url = releases.veroeffentliche(
      "r", privat,
      std::vector<PatcherAngebot>{{(quellen / "patcher.exe").string(), version, kern::Zielsystem::Windows},
                                  {release, version, kern::Zielsystem::Linux}});
  const std::vector<std::string> lauf = {
      "--konsole", "--ordner", innen + "/client", "--konfig", innen + "/patcher.json", "--manifest-url", url};

  const Lauf antwort = imRoot({"--version"});
  EXPECT_EQ(antwort.code, 0) << antwort.fehler;
  EXPECT_EQ(antwort.aus, "Kelvora-Patcher " + version + "\n");

  std::vector<std::string> pruefen = lauf;
  pruefen.push_back("--pruefen");
  const Lauf pruefung = imRoot(pruefen);
  EXPECT_EQ(pruefung.code, 1) << pruefung.aus << pruefung.fehler;
  EXPECT_NE(pruefung.aus.find("Signatur: gültig (Hauptschlüssel)"), std::string::npos) << pruefung.aus;
  // The offer is this very version: nothing newer to offer.
  EXPECT_EQ(pruefung.aus.find("Neue Patcher-Version"), std::string::npos) << pruefung.aus;

  const Lauf update = imRoot(lauf);
  EXPECT_EQ(update.code, 0) << update.aus << update.fehler;
  // The one client file every release of Releaseserver carries.
  EXPECT_EQ(leseDatei(aussen / "client" / "ovhost.txt"), "login.kelvora.example 7000\n");
}

// A player's session in the root for one: a user who is not root, a home
// folder of their own, and /proc and /dev as on any system, mounted in a
// mount namespace of this run only.
class LinuxReleaseSitzung : public LinuxRelease {
 protected:
  static constexpr const char* Nutzer = "4242:4242";

  void SetUp() override {
    LinuxRelease::SetUp();
    if (HasFatalFailure()) return;
    spieler = KELVORA_SPIELER_WURZEL;
    ASSERT_TRUE(fs::exists(spieler / "usr" / "bin" / "bash"))
        << spieler << " holds no shell: scripts/test-linux-release makes it (the fixture LinuxRelease)";
    std::string muster = (spieler / "sitzung-XXXXXX").string();
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    sitzung = muster;
    sitzungInnen = "/" + sitzung.filename().string();
    heimInnen = sitzungInnen + "/heim";
    fs::create_directories(sitzung / "heim");
    fs::create_directories(sitzung / "konfig");
    schreibeDatei(sitzung / "ca.pem", vertrauteTestCA().pem());
  }
  void TearDown() override {
    if (!sitzung.empty()) fs::remove_all(sitzung);
    LinuxRelease::TearDown();
  }

  // What the player owns from here on.
  void gibDemSpieler() { ASSERT_EQ(fuehreAus("/bin/chown", {"-R", Nutzer, sitzung.string()}).code, 0); }

  // Runs `befehl` in the root as the player, with the home folder and the test CA.
  Lauf alsSpieler(const std::vector<std::string>& befehl) {
    std::vector<std::string> args = {
        "--mount",
        "--propagation",
        "private",
        "/bin/sh",
        "-c",
        "mount --bind /proc \"$0/proc\" && mount --bind /dev \"$0/dev\" && exec /usr/sbin/chroot "
        "--userspec=" +
            std::string(Nutzer) + " \"$0\" /usr/bin/env -i \"$@\"",
        spieler.string(),
        "HOME=" + heimInnen,
        "PATH=/usr/bin",
        "SSL_CERT_FILE=" + sitzungInnen + "/ca.pem",
        "ASAN_OPTIONS=detect_leaks=0"};
    args.insert(args.end(), befehl.begin(), befehl.end());
    return fuehreAus("/usr/bin/unshare", args);
  }

  // The program the menu entry at `eintrag` starts: its Exec key's one
  // argument, unquoted by the desktop entry's rules.
  static std::string execPfad(const fs::path& eintrag) {
    std::string wert;
    for (const std::string& zeile : zeilenVon(leseDatei(eintrag))) {
      if (zeile.starts_with("Exec=")) wert = zeile.substr(5);
    }
    std::string text;  // the value's string escapes undone
    for (std::size_t i = 0; i < wert.size(); ++i) {
      if (wert[i] == '\\' && i + 1 < wert.size() && wert[i + 1] == '\\') ++i;
      text += wert[i];
    }
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
      return "Exec ist nicht ein Argument: " + wert;
    std::string pfad;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == '\\') ++i;
      if (text[i] == '%') ++i;  // "%%"
      pfad += text[i];
    }
    return pfad;
  }

  static std::vector<std::string> zeilenVon(const std::string& text) {
    std::vector<std::string> zeilen;
    std::size_t anfang = 0;
    for (std::size_t ende; (ende = text.find('\n', anfang)) != std::string::npos; anfang = ende + 1)
      zeilen.push_back(text.substr(anfang, ende - anfang));
    return zeilen;
  }

  // Every entry below `ordner`, relative to it, sorted.
  static std::vector<std::string> inhalt(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::recursive_directory_iterator(ordner)) {
      namen.push_back(fs::relative(e.path(), ordner).string());
    }
    std::sort(namen.begin(), namen.end());
    return namen;
  }

  fs::path spieler;
  fs::path sitzung;
  std::string sitzungInnen;
  std::string heimInnen;
};

// Unpacked into the home folder and installed as LIESMICH.txt says, the
// patcher starts from the menu, replaces itself there with a newer version,
// and the install's undo leaves the home folder as the unpacking left it.
TEST_F(LinuxReleaseSitzung, InstallsIntoTheMenuUpdatesItselfThereAndLeavesNothingBehind) {
  const char* neu = std::getenv("KELVORA_TEST_NEUER_PATCHER");
  ASSERT_NE(neu, nullptr) << "needs the newer patcher in KELVORA_TEST_NEUER_PATCHER";
  const std::string ordnerName = "Kelvora-Patcher-" + version + "-linux-x86_64";
  const fs::path archiv = fs::path(release).parent_path() / (ordnerName + ".tar.gz");
  ASSERT_EQ(fuehreAus("/bin/tar", {"-xzf", archiv.string(), "-C", (sitzung / "heim").string()}).code, 0);
  gibDemSpieler();
  const std::vector<std::string> entpackt = inhalt(sitzung / "heim");
  const std::string installieren = heimInnen + "/" + ordnerName + "/installieren";

  const Lauf installiert = alsSpieler({installieren});
  ASSERT_EQ(installiert.code, 0) << installiert.aus << installiert.fehler;
  EXPECT_NE(installiert.aus.find("Installiert: " + heimInnen + "/.local/bin/kelvora-patcher\n"),
            std::string::npos)
      << installiert.aus;

  // The menu entry is valid, and it names the installed program by its path.
  const fs::path eintrag = sitzung / "heim" / ".local/share/applications/kelvora-patcher.desktop";
  const Lauf gueltig = fuehreAus("/usr/bin/desktop-file-validate", {eintrag.string()});
  EXPECT_EQ(gueltig.code, 0) << gueltig.aus << gueltig.fehler;
  const std::string exe = execPfad(eintrag);
  EXPECT_EQ(exe, heimInnen + "/.local/bin/kelvora-patcher");
  const Lauf antwort = alsSpieler({exe, "--version"});
  EXPECT_EQ(antwort.code, 0) << antwort.fehler;
  EXPECT_EQ(antwort.aus, "Kelvora-Patcher " + version + "\n");
  for (const char* groesse : {"48x48", "128x128", "256x256"}) {
    SCOPED_TRACE(groesse);
    const std::string symbol = std::string("icons/hicolor/") + groesse + "/apps/kelvora-patcher.png";
    EXPECT_EQ(leseDatei(sitzung / "heim" / ".local/share" / symbol),
              leseDatei(sitzung / "heim" / ordnerName / symbol));
  }

  // Its self-update replaces the installed program, which the entry then starts.
  const std::string url =
      releases.veroeffentliche("r", privat, PatcherAngebot{neu, versionVon(neu), kern::Zielsystem::Linux});
  const Lauf selbst = alsSpieler({exe, "--konsole", "--selbst-update", "--manifest-url", url, "--konfig",
                                  sitzungInnen + "/konfig/patcher.json"});
  EXPECT_EQ(selbst.code, 0) << selbst.aus << selbst.fehler;
  const Lauf danach = alsSpieler({execPfad(eintrag), "--version"});
  EXPECT_EQ(danach.aus, "Kelvora-Patcher " + versionVon(neu) + "\n") << danach.fehler;

  // A folder of the player's choice whose name the entry must quote.
  const std::string eigener = heimInnen + "/Spiele & $Werkzeuge \"neu\" 100%";
  const Lauf dort = alsSpieler({installieren, "--ordner", eigener});
  ASSERT_EQ(dort.code, 0) << dort.aus << dort.fehler;
  EXPECT_EQ(fuehreAus("/usr/bin/desktop-file-validate", {eintrag.string()}).code, 0);
  EXPECT_EQ(execPfad(eintrag), eigener + "/kelvora-patcher");
  EXPECT_EQ(alsSpieler({execPfad(eintrag), "--version"}).aus, "Kelvora-Patcher " + version + "\n");
  const Lauf dortWeg = alsSpieler({installieren, "--entfernen", "--ordner", eigener});
  EXPECT_EQ(dortWeg.code, 0) << dortWeg.aus << dortWeg.fehler;

  // The undo takes program, leftovers of the self-update, entry, icons and
  // the folders made for them; the unpacked archive stays.
  const Lauf entfernt = alsSpieler({installieren, "--entfernen"});
  EXPECT_EQ(entfernt.code, 0) << entfernt.aus << entfernt.fehler;
  EXPECT_EQ(inhalt(sitzung / "heim"), entpackt);
}

}  // namespace
}  // namespace kelvora::test
