// The publisher's private Ed25519 key. It lives only in its own file (PKCS #8
// PEM, mode 0600) and in this object; no text of this module ever contains it.
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kern/echtheit/schluessel.hpp"
#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

using Signatur = std::array<std::uint8_t, kern::SignaturRohBytes>;

class Privatschluessel {
 public:
  static kern::Resultat<Privatschluessel> erzeuge();
  // Reads a key file; refuses one that group or others may access.
  static kern::Resultat<Privatschluessel> lies(const std::string& pfad);

  // Writes the key to `pfad` with mode 0600; an existing file is never replaced.
  kern::Status speichereNeu(const std::string& pfad) const;

  kern::OeffentlicherSchluessel oeffentlich() const;
  kern::Resultat<Signatur> signiere(std::string_view nachricht) const;
  // The content of the signature file for a manifest's bytes as they are.
  kern::Resultat<std::string> signaturdatei(std::string_view manifest) const;

 private:
  struct Freigabe {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  explicit Privatschluessel(EVP_PKEY* k) : schluessel_(k) {}

  std::unique_ptr<EVP_PKEY, Freigabe> schluessel_;
};

}  // namespace kelvora::release
