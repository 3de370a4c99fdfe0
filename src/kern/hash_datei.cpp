// Streaming SHA-256 of a file.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "kern/aufschub.hpp"
#include "kern/dateien.hpp"

namespace kelvora::kern {

namespace {

struct DigestFreigabe {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string hex(const unsigned char* bytes, unsigned int laenge) {
  static constexpr char ziffern[] = "0123456789abcdef";
  std::string aus;
  aus.reserve(2 * laenge);
  for (unsigned int i = 0; i < laenge; ++i) {
    aus += ziffern[bytes[i] >> 4];
    aus += ziffern[bytes[i] & 0x0f];
  }
  return aus;
}

}  // namespace

Resultat<Hash> HashDatei(const std::string& pfad) {
  const int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ausSystemaufruf("open", pfad);
  Aufschub schliessen([fd] { close(fd); });

  std::unique_ptr<EVP_MD_CTX, DigestFreigabe> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return Fehler::neu("SHA-256 nicht verfügbar");
  }
  // Large reads keep the system-call count low for the 256 MiB the manifest allows.
  constexpr std::size_t puffergroesse = 1 << 20;
  auto puffer = std::make_unique_for_overwrite<unsigned char[]>(puffergroesse);
  std::int64_t gelesen = 0;
  for (;;) {
    const ssize_t n = read(fd, puffer.get(), puffergroesse);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ausSystemaufruf("read", pfad);
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), puffer.get(), static_cast<std::size_t>(n));
    gelesen += n;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int laenge = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &laenge);
  return Hash{hex(digest, laenge), gelesen};
}

}  // namespace kelvora::kern
