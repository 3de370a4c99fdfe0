#include "kern/spielordner/hash_datei.hpp"

#include <memory>

#include "kern/grundlagen/sha256.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

// Hashes what is left to read of the open file `fd`.
Resultat<Hash> hashVon(const OffeneDatei& datei) {
  // Large reads keep the system-call count low for the 256 MiB the manifest allows.
  constexpr std::size_t puffergroesse = 1 << 20;
  auto puffer = std::make_unique_for_overwrite<char[]>(puffergroesse);
  Sha256 sha;
  std::int64_t gelesen = 0;
  for (;;) {
    const std::size_t n =
        KELVORA_TRY(sys::lies(datei.fd(), std::span<char>(puffer.get(), puffergroesse), datei.pfad()));
    if (n == 0) break;
    sha.fuettere({puffer.get(), n});
    gelesen += static_cast<std::int64_t>(n);
  }
  return Hash{sha.hex(), gelesen};
}

}  // namespace

Resultat<Hash> HashDatei(const std::string& pfad) {
  return hashVon(OffeneDatei(KELVORA_TRY(sys::oeffne(pfad, O_RDONLY)), pfad));
}

Resultat<std::optional<Hash>> hashNormaleDatei(const std::string& pfad) {
  // A link or other entry put in place of the file after it was inspected is refused.
  const std::optional<int> fd = KELVORA_TRY(sys::oeffneNormaleDatei(pfad));
  if (!fd) return std::optional<Hash>();
  Hash h = KELVORA_TRY(hashVon(OffeneDatei(*fd, pfad)));
  return std::optional<Hash>(std::move(h));
}

}  // namespace kelvora::kern
