/*
 * Helpers for tests of the keyed build. SetUp checks that keys are built in and finds their
 * private halves through KELVORA_TEST_SCHLUESSEL. paketMitWerkzeug writes the given files under
 * aus/quellen, runs the release tool on them and reads back the manifest, its signature and the
 * ZIP. konsolenArgumente assembles the patcher's console command line.
 */
#include "hilfe/gebaute_schluessel.hpp"

#include <cstdlib>

#include "hilfe/client_ordner.hpp"
#include "hilfe/programmlauf.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"

namespace kelvora::test {

void MitGebautenSchluesseln::SetUp() {
  // An ASSERT in SetUp ends the test before its body runs.
  ASSERT_FALSE(kern::eingebauteSchluessel[0].empty()) << "runs only in the build with the test keys";
  const char* schluessel = std::getenv("KELVORA_TEST_SCHLUESSEL");
  ASSERT_NE(schluessel, nullptr) << "a keyed test build needs KELVORA_TEST_SCHLUESSEL";
  hauptKey = std::string(schluessel) + "/haupt.key";
  reserveKey = std::string(schluessel) + "/reserve.key";
}

Veroeffentlichung paketMitWerkzeug(const std::filesystem::path& aus,
                                   const std::vector<std::pair<std::string, std::string>>& dateien,
                                   const std::string& key, const std::string& release,
                                   const std::vector<std::string>& mehr) {
  std::filesystem::create_directories(aus / "quellen");
  std::vector<std::string> args = {"paket", "--privat", key, "--release", release, "--ausgabe", aus.string()};
  // Extra options go before the source paths, so every file comes after all options.
  args.insert(args.end(), mehr.begin(), mehr.end());
  for (const auto& [name, inhalt] : dateien) {
    schreibeDatei(aus / "quellen" / name, inhalt);
    args.push_back((aus / "quellen" / name).string());
  }
  const Lauf lauf = fuehreAus(KELVORA_RELEASE_EXE, args);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void;
  // a failure still reports the tool's output.
  EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
  Veroeffentlichung v;
  v.manifest = leseDatei(aus / "manifest.json");
  v.signatur = leseDatei(aus / "manifest.json.sig");
  // The tool names the ZIP after its content.
  v.zipName = kern::ParseManifestFuer(v.manifest, kern::HoechsteVersion).value().Zip.Name;
  v.zip = leseDatei(aus / v.zipName);
  return v;
}

std::vector<std::string> konsolenArgumente(const std::filesystem::path& konfig,
                                           const std::filesystem::path& ordner,
                                           const std::string& manifestURL,
                                           const std::vector<std::string>& mehr) {
  std::vector<std::string> args = {"--konsole",         "--konfig",       patcherPfad(konfig), "--ordner",
                                   patcherPfad(ordner), "--manifest-url", manifestURL};
  args.insert(args.end(), mehr.begin(), mehr.end());
  return args;
}

}  // namespace kelvora::test
