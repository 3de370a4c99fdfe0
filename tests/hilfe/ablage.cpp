/*
 * Builds signed release fixtures and serves them over a local HTTPS server. A release's files are
 * zipped, the manifest records the SHA-256 and size of the ZIP and of each file, and the signature
 * covers the exact manifest text. The server sends every path to `beantworte`, which looks it up
 * in `antworten_` under `mu_`. Each path holds either a list of contents handed out one per
 * request or a handler of the test's own.
 */
#include "hilfe/ablage.hpp"

#include <filesystem>

#include "hilfe/pruefsumme.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/vertrauen.hpp"
#include "hilfe/zip_bau.hpp"
#include "kern/grundlagen/json.hpp"

namespace kelvora::test {

// The ZIP is written to a temporary folder and read back as bytes, so the caller gets the package
// content rather than a path.
std::string zipVon(const std::vector<std::pair<std::string, std::string>>& dateien) {
  const TempOrdner tmp;
  std::vector<ZipTeil> teile;
  for (const auto& [name, inhalt] : dateien) teile.push_back({name, inhalt});
  baueZip(tmp / "paket.zip", teile);
  return leseDatei(tmp / "paket.zip");
}

std::string manifestVon(const Freigabe& f, std::string_view zipName, std::string_view zip) {
  kern::Manifest m;
  m.Schema = kern::Schema;
  m.Release = f.release;
  m.Created = f.created;
  m.Client = "zan5";
  m.MinPatcher = f.minPatcher;
  // The size is taken from the bytes themselves, so the manifest always matches the package that
  // `zipVon` returned.
  m.Zip = {std::string(zipName), sha256Hex(zip), static_cast<std::int64_t>(zip.size())};
  for (const auto& [name, inhalt] : f.dateien) {
    m.Files.push_back({name, sha256Hex(inhalt), static_cast<std::int64_t>(inhalt.size())});
  }
  m.Angebot() = f.patcher;
  kern::json::Schreiber s(true);
  kern::schreibeJson(s, m);
  // The trailing newline is part of the text that `veroeffentliche` signs, so the manifest must be
  // served byte for byte.
  return s.ergebnis() + "\n";
}

Veroeffentlichung veroeffentliche(const Freigabe& f, const Testschluessel& schluessel) {
  Veroeffentlichung v;
  // With the default release "2026.12-test", the package is named "kelvora-2026.12-test.zip".
  v.zipName = "kelvora-" + f.release + ".zip";
  v.zip = zipVon(f.dateien);
  v.manifest = manifestVon(f, v.zipName, v.zip);
  v.signatur = schluessel.signaturdatei(v.manifest);
  return v;
}

Ablage::Ablage() : server_(vertrauteTestCA()) {
  // The pattern ".*" routes every GET to `beantworte`, including paths nobody registered, which
  // then get a 404.
  server_.server().Get(".*",
                       [this](const httplib::Request& req, httplib::Response& res) { beantworte(req, res); });
  server_.starte();
}

void Ablage::lege(const std::string& pfad, std::vector<std::string> inhalte) {
  std::lock_guard lock(mu_);
  // Registering a path again replaces its entry and resets `naechste` to 0, whether it held
  // contents or a handler.
  antworten_[pfad] = Antwort{std::move(inhalte), 0, {}};
}

void Ablage::behandle(const std::string& pfad, httplib::Server::Handler h) {
  std::lock_guard lock(mu_);
  antworten_[pfad] = Antwort{{}, 0, std::move(h)};
}

void Ablage::lege(const Veroeffentlichung& v, const std::string& ordner) {
  lege(ordner + "manifest.json", v.manifest);
  lege(ordner + "manifest.json.sig", v.signatur);
  lege(ordner + v.zipName, v.zip);
}

int Ablage::anzahl(std::string_view pfad) const {
  int n = 0;
  // Counts only exact matches against the server's request log.
  for (const auto& a : server_.anfragen()) n += a.pfad == pfad ? 1 : 0;
  return n;
}

void Ablage::beantworte(const httplib::Request& req, httplib::Response& res) {
  httplib::Server::Handler eigener;
  {
    std::lock_guard lock(mu_);
    const auto it = antworten_.find(req.path);
    if (it == antworten_.end()) {
      res.status = 404;
      return;
    }
    Antwort& a = it->second;
    if (a.handler) {
      eigener = a.handler;
    } else {
      res.status = 200;
      // The index stops at the last content. With three contents, requests 1 to 3 get entries 0, 1
      // and 2, and every later request gets entry 2 again.
      res.set_content(a.inhalte[std::min(a.naechste, a.inhalte.size() - 1)], "application/octet-stream");
      ++a.naechste;
      return;
    }
  }
  // Outside the lock: such a handler may stall until the server stops.
  eigener(req, res);
}

}  // namespace kelvora::test
