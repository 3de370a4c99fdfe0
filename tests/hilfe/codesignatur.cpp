/*
 * Sets up a throwaway Authenticode chain with openssl, all inside the object's own temporary
 * folder. The constructor creates a self-signed CA, a publisher key with a signing request, and
 * then the publisher certificate issued by that CA. `signiere` passes that certificate and key to
 * osslsigncode. Every tool run throws when it exits non-zero.
 */
#include "hilfe/codesignatur.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "hilfe/programmlauf.hpp"

namespace kelvora::test {

namespace {

void fuehreAusOderScheitere(const std::string& programm, const std::vector<std::string>& args,
                            const std::filesystem::path& ordner) {
  // The tool runs inside `ordner`, so relative names such as "ca.key" resolve there. The error
  // message carries both stdout and stderr.
  const Lauf lauf = fuehreAus(programm, args, ordner);
  if (lauf.code != 0) throw std::runtime_error(programm + " failed: " + lauf.aus + lauf.fehler);
}

}  // namespace

Codesignatur::Codesignatur() {
  const std::string openssl = "/usr/bin/openssl";
  // `-nodes` leaves the key unencrypted, so later steps need no passphrase. The critical
  // extensions let this certificate sign certificates and nothing else, and it is valid for two
  // days.
  fuehreAusOderScheitere(
      openssl,
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
       "-subj", "/CN=Kelvora Test-Codesignatur-CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
       "keyUsage=critical,keyCertSign,cRLSign"},
      ordner_.pfad());
  fuehreAusOderScheitere(openssl,
                         {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "herausgeber.key", "-out",
                          "herausgeber.csr", "-subj", "/CN=Kelvora Test-Herausgeber"},
                         ordner_.pfad());
  // This extension file keeps the publisher certificate from acting as a CA and limits it to code
  // signing.
  schreibeDatei(
      ordner_ / "erweiterungen",
      "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n");
  // `-CAcreateserial` writes a serial file beside "ca.pem", which a first signing needs.
  fuehreAusOderScheitere(
      openssl,
      {"x509", "-req", "-in", "herausgeber.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
       "-days", "2", "-extfile", "erweiterungen", "-out", "herausgeber.pem"},
      ordner_.pfad());
}

void Codesignatur::signiere(const std::filesystem::path& quelle, const std::filesystem::path& ziel) const {
  // Certificate and key are given as absolute paths, while source and target are used exactly as
  // the caller passes them.
  fuehreAusOderScheitere(
      "/usr/bin/osslsigncode",
      {"sign", "-certs", (ordner_ / "herausgeber.pem").string(), "-key",
       (ordner_ / "herausgeber.key").string(), "-h", "sha256", "-in", quelle.string(), "-out", ziel.string()},
      ordner_.pfad());
}

}  // namespace kelvora::test
