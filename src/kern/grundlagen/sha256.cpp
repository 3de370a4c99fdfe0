/*
 * Streams data into one OpenSSL digest context per Sha256 and turns the digest into lower-case
 * hex. A failed update marks the state broken, and from then on hex and zwischenstand return an
 * empty string. hex finalizes the live context, while zwischenstand finalizes a copy so feeding
 * can go on.
 */
#include "kern/grundlagen/sha256.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <new>

namespace kelvora::kern {

struct Sha256::Zustand {
  EVP_MD_CTX* Ctx = EVP_MD_CTX_new();
  bool Kaputt = false;  // a step failed: the digest is unknown
  ~Zustand() { EVP_MD_CTX_free(Ctx); }
};

Sha256::Sha256() : zustand_(std::make_unique<Zustand>()) {
  if (zustand_->Ctx == nullptr || EVP_DigestInit_ex(zustand_->Ctx, EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() = default;

void Sha256::fuettere(std::span<const char> daten) {
  if (EVP_DigestUpdate(zustand_->Ctx, daten.data(), daten.size()) != 1) zustand_->Kaputt = true;
}

namespace {

std::string hexVon(EVP_MD_CTX* ctx) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int laenge = 0;
  if (EVP_DigestFinal_ex(ctx, digest.data(), &laenge) != 1) return "";
  static constexpr char ziffern[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * laenge);
  for (unsigned int i = 0; i < laenge; ++i) {
    // High nibble first: the byte 0xA3 becomes "a3".
    text += ziffern[digest[i] >> 4];
    text += ziffern[digest[i] & 0x0f];
  }
  return text;
}

}  // namespace

std::string Sha256::hex() { return zustand_->Kaputt ? "" : hexVon(zustand_->Ctx); }

std::string Sha256::zwischenstand() const {
  if (zustand_->Kaputt) return "";
  // The copy is owned by a unique_ptr, so it is freed on every return path, and only the copy is
  // finalized.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> kopie(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!kopie || EVP_MD_CTX_copy_ex(kopie.get(), zustand_->Ctx) != 1) return "";
  return hexVon(kopie.get());
}

}  // namespace kelvora::kern
