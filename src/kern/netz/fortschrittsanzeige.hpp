// Download progress for a person at a terminal: one line on standard error,
// redrawn in place, with per cent, bytes, rate and the time left, so that a
// slow server shows itself instead of a silent wait. Where standard error is no terminal (a
// pipe, a file, a script reading the lines), nothing is drawn at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "kern/netz/durchsatz.hpp"
#include "kern/netz/laden.hpp"

namespace kelvora::kern {

class Fortschrittsanzeige {
 public:
  using Uhr = std::function<std::chrono::steady_clock::time_point()>;

  // Draws on `ziel` when `terminal` holds; `was` names the download. The rate
  // counts from here, so connecting and waiting lower it as a person feels them.
  Fortschrittsanzeige(
      std::ostream& ziel, bool terminal, std::string_view was,
      Uhr uhr = [] { return std::chrono::steady_clock::now(); });
  // For standard error, drawn only when it is a terminal.
  explicit Fortschrittsanzeige(std::string_view was);
  // Clears the line.
  ~Fortschrittsanzeige();
  Fortschrittsanzeige(const Fortschrittsanzeige&) = delete;
  Fortschrittsanzeige& operator=(const Fortschrittsanzeige&) = delete;

  // The callback for a download; empty when nothing is drawn.
  FortschrittFn fn();
  // Clears the line, so that the next output starts on an empty one.
  void raeume();

 private:
  void zeige(std::int64_t geladen, std::int64_t gesamt);
  void zeichne(const std::string& text);

  std::ostream& ziel_;
  bool terminal_;
  std::string was_;
  Uhr uhr_;
  Durchsatz durchsatz_;
  std::chrono::steady_clock::time_point gezeichnet_{};
  int prozent_ = -1;
  std::size_t breite_ = 0;  // of the line on screen; 0 when there is none
};

// Standard error is a terminal (on Windows: a console).
bool fehlerausgabeIstTerminal();

}  // namespace kelvora::kern
