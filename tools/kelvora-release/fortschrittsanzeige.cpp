/*
 * Shows download progress on one rewritten line of standard error, only when that is a terminal.
 * fn hands a download a callback that calls zeige, and the destructor clears the line.
 */
#include "fortschrittsanzeige.hpp"

#include <unistd.h>

#include <iostream>

#include "kern/grundlagen/format.hpp"

namespace kelvora::release {

Fortschrittsanzeige::Fortschrittsanzeige(std::string_view was)
    : was_(was), terminal_(isatty(STDERR_FILENO) == 1) {}

Fortschrittsanzeige::~Fortschrittsanzeige() {
  // "\r\033[K" moves to the start of the line and erases it.
  if (gezeigt_) std::cerr << "\r\033[K" << std::flush;
}

kern::FortschrittFn Fortschrittsanzeige::fn() {
  if (!terminal_) return {};
  // The callback captures this, so it must not be used after the display is destroyed.
  return [this](std::int64_t geladen, std::int64_t gesamt) { zeige(geladen, gesamt); };
}

void Fortschrittsanzeige::zeige(std::int64_t geladen, std::int64_t gesamt) {
  // An unknown or zero total counts as 100 %; 512 of 2048 bytes gives 25.
  const int prozent = gesamt > 0 ? static_cast<int>(geladen * 100 / gesamt) : 100;
  // Once per percent: a large file must not flood the terminal.
  if (prozent == prozent_) return;
  prozent_ = prozent;
  gezeigt_ = true;
  std::cerr << kern::format("\r\033[K%s: %d %% (%d von %d Bytes)", was_, prozent, geladen, gesamt)
            << std::flush;
}

}  // namespace kelvora::release
