// From the moment the new version takes the executable's name until it has
// answered its probe, the swap must be finished or undone, whatever ends the
// run. A request to end the process (Ctrl-C, a closed terminal or SIGTERM;
// on Windows Ctrl-C, Ctrl-Break and closing the console) is held while the
// guard stands: the guard's context ends, so the probe's processes are ended
// at once and the previous version goes back, and when the guard goes the
// process ends as it was asked to. A kill that cannot be caught is left to
// the previous version, which stays beside the executable until a version has
// answered a probe.
#pragma once

#include <thread>

#include "kern/grundlagen/kontext.hpp"

namespace kelvora::kern {

class Tauschwache {
 public:
  Tauschwache();
  // Gives the requests back to their usual handling; ends the process when
  // one came meanwhile.
  ~Tauschwache();
  Tauschwache(const Tauschwache&) = delete;
  Tauschwache& operator=(const Tauschwache&) = delete;

  // Ends when a request to end the process came.
  const Kontext& kontext() const { return kontext_; }
  bool unterbrochen() const { return kontext_.beendet(); }

 private:
  Kontext kontext_;
  // Turns a noted request into the end of the context: a signal handler may
  // do no more than note it.
  std::jthread waechter_;
};

// The system's part. Only one guard stands at a time: the self-update holds
// the patcher-folder lock.
//
// Routes the requests to merkeEndeWunsch from now on.
void halteEndeWuenscheFest();
// Gives them back to the handling they had before.
void gibEndeWuenscheFrei();
// Ends the process as the noted request `wunsch` asks.
[[noreturn]] void endeWieVerlangt(int wunsch);
// Notes a request; callable from a signal handler. `wunsch` is not 0.
void merkeEndeWunsch(int wunsch) noexcept;

}  // namespace kelvora::kern
