// Releases as the publisher makes them: key files and signed release folders
// from the real release tool, served by a real HTTPS server on 127.0.0.1.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hilfe/https_server.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/echtheit/manifest.hpp"

namespace kelvora::test {

// A key pair made by the release tool: the private half in a file, the public text.
struct Schluesseldatei {
  std::string privat;
  std::string oeffentlich;
};
// Makes a new key pair with its private half at `privat`.
Schluesseldatei neuerSchluessel(const std::filesystem::path& privat);
// The public text of an existing private key file.
Schluesseldatei vorhandenerSchluessel(const std::filesystem::path& privat);

// A patcher offered by a release, by default for the system of the patcher
// under test (the Windows build under Wine, or the Linux one).
struct PatcherAngebot {
  std::string datei;
  std::string version;
  kern::Zielsystem system = windowsPatcher() ? kern::Zielsystem::Windows : kern::Zielsystem::Linux;
};
// The options of "kelvora-release paket" that offer `angebot`.
std::vector<std::string> angebotsoptionen(const PatcherAngebot& angebot);

class Releaseserver {
 public:
  Releaseserver();

  // Publishes a release under /<name>/ with "kelvora-release paket": one
  // client file, signed with `privat`, with the patcher offer and the minimum
  // patcher version when given. Returns the manifest address.
  std::string veroeffentliche(std::string_view name, const std::string& privat,
                              const std::optional<PatcherAngebot>& patcher = std::nullopt,
                              std::string_view mindest = {});
  // The same with every patcher of `angebote` on offer.
  std::string veroeffentliche(std::string_view name, const std::string& privat,
                              const std::vector<PatcherAngebot>& angebote, std::string_view mindest = {});
  // Publishes under /<name>/ with "kelvora-release paket", signed with
  // `privat`, with `weitere` (its other options and the client files) as given.
  // Returns the manifest address.
  std::string paket(std::string_view name, const std::string& privat,
                    const std::vector<std::string>& weitere);
  // The notes for the players that the releases published from now on carry,
  // for the release and for each patcher offered; none while empty.
  void setzeHinweise(std::string release, std::string patcher = {});
  // The folder served under /<name>/.
  std::filesystem::path ordner(std::string_view name) const { return wurzel_ / name; }
  HttpsServer& server() { return server_; }

 private:
  TempOrdner wurzel_;
  TempOrdner quellen_;
  HttpsServer server_;
  std::string hinweise_;
  std::string patcherHinweise_;
};

}  // namespace kelvora::test
