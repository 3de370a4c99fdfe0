// The runtime's rule for the host's event handlers: while one runs, no other
// event is delivered, and the host must not run a message loop in it (a
// folder dialog or message box opened there). The stand-in's timers find out
// when they fire inside a handler: that is from a loop the host runs there,
// which goes to the protocol as "Nachrichtenschleife im Handler".
#pragma once

namespace kelvora::attrappe {

// Marks a handler of the host as running for its lifetime.
class ImHandler {
 public:
  ImHandler();
  ~ImHandler();
  ImHandler(const ImHandler&) = delete;
  ImHandler& operator=(const ImHandler&) = delete;
};

// For a timer of the stand-in: true when a handler of the host is running,
// and then the timer's work must wait. The first time per handler it writes
// the fault to the protocol.
bool inEinemHandler();

}  // namespace kelvora::attrappe
