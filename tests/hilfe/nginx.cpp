/*
 * Builds a private nginx for one test: it writes a test-CA certificate and key as PEM into the
 * server's temporary folder, fills a configuration from a fixed head plus the caller's http body,
 * and starts nginx on it. The placeholder filler setzeEin also serves other helpers. The folder
 * outlives the process, so the access log stays readable through zugriffe while the server runs.
 */
#include "hilfe/nginx.hpp"

#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>

namespace kelvora::test {

namespace fs = std::filesystem;

namespace {

// Writes either the private key (unencrypted, no cipher or password) or the certificate; the file
// is closed by the unique_ptr even when the write fails.
void schreibePem(const fs::path& pfad, const Serverzertifikat& z, bool schluessel) {
  std::unique_ptr<FILE, decltype(&std::fclose)> datei(std::fopen(pfad.c_str(), "w"), std::fclose);
  // gut is false when fopen failed or the OpenSSL writer returned 0.
  const bool gut = datei && (schluessel ? PEM_write_PrivateKey(datei.get(), z.schluessel.get(), nullptr,
                                                               nullptr, 0, nullptr, nullptr)
                                        : PEM_write_X509(datei.get(), z.zertifikat.get()));
  if (!gut) throw std::runtime_error("cannot write " + pfad.string());
}

}  // namespace

// Works through the pairs in order, so a value inserted for an earlier name is itself searched for
// later names.
std::string setzeEin(std::string text, const std::vector<std::pair<std::string, std::string>>& werte) {
  for (const auto& [name, wert] : werte) {
    const std::string marke = "{" + name + "}";
    for (auto stelle = text.find(marke); stelle != std::string::npos; stelle = text.find(marke, stelle)) {
      text.replace(stelle, marke.size(), wert);
      // Searching resumes after the inserted value, so a value that contains its own marker is not
      // replaced again. For example, "a{x}b" with x="{x}" gives "a{x}b" and stops.
      stelle += wert.size();
    }
  }
  return text;
}

// The PEM files must exist before nginx reads its configuration, which names them through
// {zertifikat} and {schluessel}.
Nginx::Nginx(const TestCA& ca, const std::string& http, const std::vector<int>& ports) {
  const Serverzertifikat z = ca.stelleAus();
  schreibePem(ordner_ / "server.pem", z, false);
  schreibePem(ordner_ / "server.key", z, true);
  // Its worker runs as nobody and keeps its cache and temporary files in here.
  freigebenZumLesen(ordner_.pfad());
  const std::string kopf =
      "daemon off;\n"
      "master_process on;\n"
      "worker_processes 1;\n"
      "user nobody nogroup;\n"
      "pid {ordner}/nginx.pid;\n"
      "error_log {ordner}/error.log info;\n"
      "events { worker_connections 64; }\n"
      "http {\n"
      "  log_format kelvora '$request|$http_user_agent|$sent_http_content_encoding|$upstream_cache_status';\n"
      "  access_log {ordner}/access.log kelvora;\n"
      "  client_body_temp_path {ordner}/body;\n"
      "  proxy_temp_path {ordner}/proxy;\n"
      "  fastcgi_temp_path {ordner}/fastcgi;\n"
      "  uwsgi_temp_path {ordner}/uwsgi;\n"
      "  scgi_temp_path {ordner}/scgi;\n"
      "  types { application/json json; application/zip zip; application/octet-stream sig exe; }\n"
      "  ssl_certificate {zertifikat};\n"
      "  ssl_certificate_key {schluessel};\n";
  const std::vector<std::pair<std::string, std::string>> werte = {
      {"ordner", ordner_.pfad().string()},
      {"zertifikat", (ordner_ / "server.pem").string()},
      {"schluessel", (ordner_ / "server.key").string()}};
  // The caller's body is closed with the brace that ends the http block opened in the head.
  schreibeDatei(ordner_ / "nginx.conf", setzeEin(kopf + http + "}\n", werte));
  // nginx gets the folder as prefix (-p) and an error log (-e) for messages before the
  // configuration is read.
  dienst_ = std::make_unique<Dienst>(
      "/usr/sbin/nginx",
      std::vector<std::string>{"-c", (ordner_ / "nginx.conf").string(), "-p", ordner_.pfad().string(), "-e",
                               (ordner_ / "error.log").string()},
      ports, ordner_ / "ausgabe.log");
}

std::string Nginx::zugriffe() const { return leseWennDa(ordner_ / "access.log"); }

}  // namespace kelvora::test
