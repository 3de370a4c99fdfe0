// A fresh Ed25519 key pair for one test, held in memory only, that signs
// manifests the way the publisher's tool does.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kern/echtheit/schluessel.hpp"
#include "kern/netz/laden.hpp"

namespace kelvora::test {

class Testschluessel {
 public:
  Testschluessel();
  ~Testschluessel();
  Testschluessel(const Testschluessel&) = delete;
  Testschluessel& operator=(const Testschluessel&) = delete;

  // "ed25519:" and the public key in base64url.
  const std::string& text() const { return text_; }
  // The key ID, 16 lower-case hex digits.
  const std::string& id() const { return id_; }

  // Plain Ed25519 over `nachricht`.
  std::array<std::uint8_t, 64> signiere(std::string_view nachricht) const;
  // A signature file for `manifest` filed under this key's ID, or under `id`.
  std::string signaturdatei(std::string_view manifest) const;
  std::string signaturdatei(std::string_view manifest, std::string_view id) const;

 private:
  struct Paar;
  std::unique_ptr<Paar> paar_;
  std::string text_;
  std::string id_;
};

// A downloader that trusts `haupt` as the main key and `reserve` as the
// reserve key instead of the built-in ones.
std::shared_ptr<kern::Lader> laderMit(const Testschluessel& haupt, const Testschluessel& reserve);

}  // namespace kelvora::test
