// What the controller's source files share: the outcome of one command and a
// begun operation with its cancellation state.
#pragma once

#include <optional>
#include <string_view>

#include "steuerung/antwortdaten.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::steuerung {

// The refusal of every command that would change client files or the patcher.
inline constexpr std::string_view NurPruefenText =
    "Nur-Prüfen-Modus: Clientdateien und Patcher bleiben unverändert";

// Reply data and error of one command; both may be present.
struct Steuerung::Ausgang {
  std::optional<Antwortdaten> daten;
  kern::Fehler fehler;

  Ausgang(Antwortdaten d) : daten(std::move(d)) {}   // NOLINT(google-explicit-constructor)
  Ausgang(kern::Fehler f) : fehler(std::move(f)) {}  // NOLINT(google-explicit-constructor)
  Ausgang(Antwortdaten d, kern::Fehler f) : daten(std::move(d)), fehler(std::move(f)) {}
};

// A running operation: its own cancellable context, registered with the
// controller so that Abbrechen reaches it. The destructor is the end function:
// it unregisters the operation and releases its context.
class Steuerung::Operation {
 public:
  Operation(Steuerung& s, kern::Kontext kontext) : s_(s), kontext_(std::move(kontext)) {}
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  ~Operation();

  const kern::Kontext& kontext() const { return kontext_; }
  // From here on the operation is not cancelled any more (an undo from its start).
  void unumkehrbar();

 private:
  Steuerung& s_;
  kern::Kontext kontext_;
};

}  // namespace kelvora::steuerung
