/*
 * Hashes bytes with OpenSSL's one-shot SHA256 and spells the 32-byte digest in hex.
 */
#include "hilfe/pruefsumme.hpp"

#include <openssl/sha.h>

namespace kelvora::test {

std::string sha256Hex(std::string_view daten) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(daten.data()), daten.size(), d);
  static constexpr char ziffern[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : d) {
    // High nibble first: byte 0xa7 gives "a7".
    hex += ziffern[b >> 4];
    hex += ziffern[b & 0x0f];
  }
  return hex;
}

}  // namespace kelvora::test
