// Cancelling the controller's running operation: at most one operation is
// registered at a time, and it can be cancelled until it starts replacing
// files or putting them back.
#pragma once

#include <functional>
#include <mutex>

#include "kern/grundlagen/kontext.hpp"

namespace kelvora::steuerung {

class Abbruch;

// A running operation: its own cancellable context, registered so that
// Abbruch::abbrechen reaches it. The destructor is the end function: it
// unregisters the operation and releases its context.
class Operation {
 public:
  Operation(Abbruch& abbruch, kern::Kontext kontext) : abbruch_(abbruch), kontext_(std::move(kontext)) {}
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  ~Operation();

  const kern::Kontext& kontext() const { return kontext_; }
  // From here on the operation is not cancelled any more (an undo from its start).
  void unumkehrbar();

 private:
  Abbruch& abbruch_;
  kern::Kontext kontext_;
};

class Abbruch {
 public:
  // Registers an operation with a cancellable context derived from `ctx`.
  Operation beginne(const kern::Kontext& ctx);

  // Cancels the registered operation unless it is past its point of no return;
  // false exactly when files are being replaced or put back right now.
  bool abbrechen();

  // The go-ahead a run asks for before it replaces files: false when the
  // operation with context `ctx` has been cancelled; from a true answer on,
  // abbrechen refuses.
  std::function<bool()> vorDemErsetzen(const kern::Kontext& ctx);

 private:
  friend class Operation;

  std::mutex mu_;  // guards abbrechen_ and ersetzt_
  std::function<void()> abbrechen_;
  bool ersetzt_ = false;
};

}  // namespace kelvora::steuerung
