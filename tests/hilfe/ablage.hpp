// A real HTTPS server on 127.0.0.1 that serves a release like a publisher's
// web space: fixed files, answers that change from request to request, and
// handlers of a test's own (stalls, redirects).
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hilfe/https_server.hpp"
#include "hilfe/testschluessel.hpp"
#include "kern/echtheit/manifest.hpp"

namespace kelvora::test {

// A release as the publisher makes it: files in manifest order and the terms.
struct Freigabe {
  std::string release = "2026.12-test";
  std::string created = "2026-12-01T10:00:00Z";
  std::vector<std::pair<std::string, std::string>> dateien;  // name → content
  std::string minPatcher = "1.0.0";
  std::optional<kern::PatcherDatei> patcher = std::nullopt;  // offered to this build's own system
};

// The files of a published release.
struct Veroeffentlichung {
  std::string manifest;
  std::string signatur;
  std::string zipName;
  std::string zip;
};
// Packs the files, writes the manifest and signs it with `schluessel`.
Veroeffentlichung veroeffentliche(const Freigabe& f, const Testschluessel& schluessel);
// The ZIP of `dateien`, deflated.
std::string zipVon(const std::vector<std::pair<std::string, std::string>>& dateien);
// The manifest text for `f` with `zip` as its package.
std::string manifestVon(const Freigabe& f, std::string_view zipName, std::string_view zip);

class Ablage {
 public:
  // Starts serving at once; trusts the process-wide test CA.
  Ablage();

  // From now on `pfad` answers with `inhalte`, one per request, the last repeating.
  void lege(const std::string& pfad, std::vector<std::string> inhalte);
  void lege(const std::string& pfad, std::string inhalt) { lege(pfad, std::vector{std::move(inhalt)}); }
  // Answers `pfad` with a handler of the test's own.
  void behandle(const std::string& pfad, httplib::Server::Handler h);
  // Puts manifest, signature and ZIP under `ordner` ("/r/" gives /r/manifest.json).
  void lege(const Veroeffentlichung& v, const std::string& ordner = "/r/");

  // How often `pfad` was asked for.
  int anzahl(std::string_view pfad) const;
  std::string adresse(std::string_view pfad) const { return server_.adresse(pfad); }
  HttpsServer& server() { return server_; }

 private:
  struct Antwort {
    std::vector<std::string> inhalte;
    std::size_t naechste = 0;
    httplib::Server::Handler handler;
  };
  void beantworte(const httplib::Request& req, httplib::Response& res);

  // Declared before the server, whose handler threads read it until it stops.
  mutable std::mutex mu_;
  std::map<std::string, Antwort, std::less<>> antworten_;
  HttpsServer server_;
};

}  // namespace kelvora::test
