#include "kern/einstellungen/konfigsperre.hpp"

#include <thread>
#include <utility>

#include "kern/grundlagen/format.hpp"
#include "kern/system/sysdatei.hpp"

namespace kelvora::kern {

namespace {

constexpr auto WartePause = std::chrono::milliseconds(10);

}  // namespace

Resultat<Konfigsperre> Konfigsperre::Halte(const std::string& pfad, std::chrono::milliseconds frist) {
  const std::string datei = pfad + std::string(KonfigsperreEndung);
  // Read access is all a lock needs, so whoever may read the folder can
  // wait for a save that another account's patcher is making there.
  const int fd = KELVORA_TRY(sys::oeffne(datei, O_RDONLY | O_CREAT | O_NOFOLLOW, 0644));
  Konfigsperre sperre(fd);
  const auto ende = std::chrono::steady_clock::now() + frist;
  while (!KELVORA_TRY(versucheKonfigsperre(fd, datei))) {
    if (std::chrono::steady_clock::now() >= ende) {
      return fehler(
          "die Einstellungsdatei %s ist seit %v von einem anderen Patcher belegt; bitte den anderen Patcher "
          "schließen und erneut versuchen",
          anzeigbar(pfad), std::chrono::duration_cast<std::chrono::nanoseconds>(frist));
    }
    std::this_thread::sleep_for(WartePause);
  }
  return sperre;
}

Konfigsperre::Konfigsperre(Konfigsperre&& andere) noexcept : fd_(std::exchange(andere.fd_, -1)) {}

Konfigsperre::~Konfigsperre() {
  if (fd_ >= 0) gibKonfigsperreFrei(fd_);
}

}  // namespace kelvora::kern
