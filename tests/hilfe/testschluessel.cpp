/*
 * Generates an Ed25519 key with OpenSSL and signs messages with it; it also derives the key's text
 * form and ID through the kern helpers. Paar keeps the EVP_PKEY type out of the header and frees
 * the key. signaturdatei puts the signature label and a newline in front of the manifest, signs
 * the result, and returns one line: the ID, a space, the base64url signature and a newline.
 * laderMit builds a Lader whose key ring is made from two such keys.
 */
#include "hilfe/testschluessel.hpp"

#include <openssl/evp.h>

#include <stdexcept>

#include "kelvora/konstanten.hpp"
#include "kern/echtheit/schluessel.hpp"

namespace kelvora::test {

struct Testschluessel::Paar {
  EVP_PKEY* schluessel = nullptr;
  ~Paar() { EVP_PKEY_free(schluessel); }
};

Testschluessel::Testschluessel() : paar_(std::make_unique<Paar>()) {
  paar_->schluessel = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (paar_->schluessel == nullptr) throw std::runtime_error("Ed25519 key generation failed");
  kern::OeffentlicherSchluessel pub{};
  // laenge passes in the buffer size and comes back as the number of bytes written.
  std::size_t laenge = pub.size();
  if (EVP_PKEY_get_raw_public_key(paar_->schluessel, pub.data(), &laenge) != 1) {
    throw std::runtime_error("public key export failed");
  }
  text_ = kern::SchluesselText(pub);
  id_ = kern::SchluesselID(pub);
}

Testschluessel::~Testschluessel() = default;

std::array<std::uint8_t, 64> Testschluessel::signiere(std::string_view nachricht) const {
  std::array<std::uint8_t, 64> signatur{};
  std::size_t laenge = signatur.size();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 signs in one step with no separate digest, so the digest argument is null and the
  // message goes whole to EVP_DigestSign.
  bool gut = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, paar_->schluessel) == 1 &&
             EVP_DigestSign(ctx, signatur.data(), &laenge,
                            reinterpret_cast<const unsigned char*>(nachricht.data()), nachricht.size()) == 1;
  EVP_MD_CTX_free(ctx);
  // Anything other than exactly 64 signature bytes is treated as a failure, just like an OpenSSL
  // error.
  if (!gut || laenge != signatur.size()) throw std::runtime_error("Ed25519 signing failed");
  return signatur;
}

std::string Testschluessel::signaturdatei(std::string_view manifest) const {
  // Uses this key's own ID; the overload below lets a test file a signature under a different ID.
  return signaturdatei(manifest, id_);
}

std::string Testschluessel::signaturdatei(std::string_view manifest, std::string_view id) const {
  // The signed message is built here independently of the code under test.
  std::string nachricht(kern::Signaturlabel);
  nachricht += '\n';
  nachricht += manifest;
  auto signatur = signiere(nachricht);
  return std::string(id) + ' ' + kern::kodiereBase64url(signatur) + '\n';
}

std::shared_ptr<kern::Lader> laderMit(const Testschluessel& haupt, const Testschluessel& reserve) {
  auto lader = std::make_shared<kern::Lader>();
  lader->Schluessel = std::make_shared<const kern::Schluesselbund>(
      kern::NeuerSchluesselbund(haupt.text(), reserve.text()).value());
  return lader;
}

}  // namespace kelvora::test
