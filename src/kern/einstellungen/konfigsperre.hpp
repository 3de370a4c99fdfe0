// The lock around a save of the settings: reading what is on disk, merging
// and writing happen while it is held, so two patchers that save at the same
// moment both keep what they added. It is a file beside the settings that
// stays there; only the hold on it counts, and the system drops that when the
// holding process ends in any way, so a crash leaves nothing that blocks.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// The lock file's name: the settings file's followed by this.
inline constexpr std::string_view KonfigsperreEndung = ".sperre";
// How long a save waits for another one; a save takes milliseconds, so a
// longer hold means a patcher hangs.
inline constexpr std::chrono::milliseconds KonfigsperreFrist{10000};

class Konfigsperre {
 public:
  // Holds the lock of the settings file `pfad`, waiting up to `frist` while
  // another save holds it.
  static Resultat<Konfigsperre> Halte(const std::string& pfad,
                                      std::chrono::milliseconds frist = KonfigsperreFrist);

  Konfigsperre(Konfigsperre&& andere) noexcept;
  Konfigsperre& operator=(Konfigsperre&&) = delete;
  Konfigsperre(const Konfigsperre&) = delete;
  Konfigsperre& operator=(const Konfigsperre&) = delete;
  ~Konfigsperre();

 private:
  explicit Konfigsperre(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The system's part: tries once to hold the open lock file `fd` (true when
// it is held now, false when another holds it), and gives the hold back.
Resultat<bool> versucheKonfigsperre(int fd, const std::string& pfad);
void gibKonfigsperreFrei(int fd);

}  // namespace kelvora::kern
