// Streaming SHA-256 through OpenSSL's EVP interface (uses the CPU's SHA extensions).
#pragma once

#include <memory>
#include <span>
#include <string>

namespace kelvora::kern {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void fuettere(std::span<const char> daten);
  // The digest as 64 lower-case hex digits; ends the computation. Empty when
  // the library failed a step: no file and no manifest entry matches that.
  std::string hex();
  // The digest of what was fed so far, as 64 lower-case hex digits; the
  // computation goes on. Empty when the library failed a step.
  std::string zwischenstand() const;

 private:
  struct Zustand;
  std::unique_ptr<Zustand> zustand_;
};

}  // namespace kelvora::kern
