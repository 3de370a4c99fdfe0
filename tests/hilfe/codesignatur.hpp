// Authenticode as a publisher signs: a code-signing CA and a publisher's
// certificate from it, made with openssl in a folder of their own, and
// osslsigncode signing with them, as scripts/windows-release does. A
// publisher's CA is one Windows trusts; this one only the tests do.
#pragma once

#include <filesystem>

#include "hilfe/temp_ordner.hpp"

namespace kelvora::test {

class Codesignatur {
 public:
  Codesignatur();

  // Writes `quelle` signed with SHA-256 to `ziel`.
  void signiere(const std::filesystem::path& quelle, const std::filesystem::path& ziel) const;
  // The CA's certificate, for osslsigncode's -CAfile and paket's --signatur-ca.
  std::filesystem::path ca() const { return ordner_ / "ca.pem"; }

 private:
  TempOrdner ordner_;
};

}  // namespace kelvora::test
