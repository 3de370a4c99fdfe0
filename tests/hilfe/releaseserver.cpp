/*
 * Drives the release tool as a subprocess to make key files and signed release folders, and serves
 * those folders over the test HTTPS server. Every release is written into its own subfolder of the
 * served root, so its manifest address is that subfolder plus "manifest.json". Notes set through
 * setzeHinweise are kept on the object and go into each later release. A fixed client file in a
 * sources folder is passed to every veroeffentliche call.
 */
#include "hilfe/releaseserver.hpp"

#include <stdexcept>
#include <vector>

#include "hilfe/programmlauf.hpp"
#include "hilfe/vertrauen.hpp"

namespace kelvora::test {

namespace {

// Any non-zero exit throws with the tool's error output. On success only the text up to the first
// newline is returned, or all of it when there is none.
std::string ersteZeile(const Lauf& lauf, std::string_view was) {
  if (lauf.code != 0) throw std::runtime_error(std::string(was) + " failed: " + lauf.fehler);
  return lauf.aus.substr(0, lauf.aus.find('\n'));
}

}  // namespace

Schluesseldatei neuerSchluessel(const std::filesystem::path& privat) {
  const auto lauf = fuehreAus(KELVORA_RELEASE_EXE, {"schluessel", "--privat", privat.string()});
  // The tool prints the public text on its first line.
  return {privat.string(), ersteZeile(lauf, "kelvora-release schluessel")};
}

Schluesseldatei vorhandenerSchluessel(const std::filesystem::path& privat) {
  const auto lauf = fuehreAus(KELVORA_RELEASE_EXE, {"oeffentlich", "--privat", privat.string()});
  return {privat.string(), ersteZeile(lauf, "kelvora-release oeffentlich")};
}

std::vector<std::string> angebotsoptionen(const PatcherAngebot& angebot) {
  // Linux offers use the "-linux" options; every other system uses the plain ones.
  if (angebot.system == kern::Zielsystem::Linux) {
    return {"--patcher-linux", angebot.datei, "--patcher-linux-version", angebot.version};
  }
  return {"--patcher", angebot.datei, "--patcher-version", angebot.version};
}

// The server gets the CA that the tests trust, so that the patcher accepts its certificate.
Releaseserver::Releaseserver() : server_(vertrauteTestCA()) {
  // The whole temporary root is served at "/", so a folder wurzel_/name appears under /name/.
  if (!server_.server().set_mount_point("/", wurzel_.pfad().string())) {
    throw std::runtime_error("HTTPS test server: mount point refused");
  }
  server_.starte();
  // The one client file every veroeffentliche release contains.
  schreibeDatei(quellen_ / "ovhost.txt", "login.kelvora.example 7000\n");
}

std::string Releaseserver::veroeffentliche(std::string_view name, const std::string& privat,
                                           const std::optional<PatcherAngebot>& patcher,
                                           std::string_view mindest) {
  std::vector<PatcherAngebot> angebote;
  // With no patcher given, the release offers none.
  if (patcher) angebote.push_back(*patcher);
  return veroeffentliche(name, privat, angebote, mindest);
}

std::string Releaseserver::veroeffentliche(std::string_view name, const std::string& privat,
                                           const std::vector<PatcherAngebot>& angebote,
                                           std::string_view mindest) {
  std::vector<std::string> args = {"--release", "2026.12"};
  for (const PatcherAngebot& angebot : angebote) {
    const std::vector<std::string> optionen = angebotsoptionen(angebot);
    args.insert(args.end(), optionen.begin(), optionen.end());
  }
  // Stand-ins carry no version of their own; a real build's version is still checked.
  if (!angebote.empty()) args.insert(args.end(), {"--ohne-versionseintrag", "--unsigniert"});
  if (!mindest.empty()) args.insert(args.end(), {"--mindest", std::string(mindest)});
  // Note files are rewritten for each release, so a release carries the notes set at the time of
  // its call.
  if (!hinweise_.empty()) {
    schreibeDatei(quellen_ / "hinweise.txt", hinweise_);
    args.insert(args.end(), {"--hinweise", (quellen_ / "hinweise.txt").string()});
  }
  // Patcher notes are left out of releases that offer no patcher, even when they are set.
  if (!patcherHinweise_.empty() && !angebote.empty()) {
    schreibeDatei(quellen_ / "patcher-hinweise.txt", patcherHinweise_);
    args.insert(args.end(), {"--patcher-hinweise", (quellen_ / "patcher-hinweise.txt").string()});
  }
  // The client file comes last, after all options.
  args.push_back((quellen_ / "ovhost.txt").string());
  return paket(name, privat, args);
}

void Releaseserver::setzeHinweise(std::string release, std::string patcher) {
  hinweise_ = std::move(release);
  patcherHinweise_ = std::move(patcher);
}

std::string Releaseserver::paket(std::string_view name, const std::string& privat,
                                 const std::vector<std::string>& weitere) {
  std::vector<std::string> args = {"paket", "--privat", privat, "--ausgabe", ordner(name).string()};
  args.insert(args.end(), weitere.begin(), weitere.end());
  // Only the exit check matters here, and the printed line is discarded; a failing tool run
  // throws.
  ersteZeile(fuehreAus(KELVORA_RELEASE_EXE, args), "kelvora-release paket");
  return server_.adresse("/" + std::string(name) + "/manifest.json");
}

}  // namespace kelvora::test
