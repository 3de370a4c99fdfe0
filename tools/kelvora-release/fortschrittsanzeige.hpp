// Download progress for a person watching: one line on standard error that
// rewrites itself, and nothing at all when standard error is not a terminal,
// so that pipes and logs get only the results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kern/netz/laden.hpp"

namespace kelvora::release {

class Fortschrittsanzeige {
 public:
  explicit Fortschrittsanzeige(std::string_view was);
  // Clears the line, so the next result starts on a clean one.
  ~Fortschrittsanzeige();
  Fortschrittsanzeige(const Fortschrittsanzeige&) = delete;
  Fortschrittsanzeige& operator=(const Fortschrittsanzeige&) = delete;

  // The callback for a download; empty when there is no terminal to show it on.
  kern::FortschrittFn fn();

 private:
  void zeige(std::int64_t geladen, std::int64_t gesamt);

  std::string was_;
  bool terminal_ = false;
  bool gezeigt_ = false;
  int prozent_ = -1;
};

}  // namespace kelvora::release
