// The Linux release as players get it: the program scripts/linux-release
// builds with the test keys, offered by the release tool as the Linux patcher
// beside a Windows one, run in a root that holds glibc's own package and
// nothing else, against a loopback HTTPS server that the test CA vouches for.
// scripts/test-linux-release builds the program and the root into the test
// tree before these run (the fixture LinuxRelease); the private keys are the
// tree's test keys (KELVORA_TEST_SCHLUESSEL).
#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
}  // namespace kelvora::test
