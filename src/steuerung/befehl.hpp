// What the controller's commands share: their form, their outcome, and the
// refusal of the commands that change files in check-only mode.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/lauf.hpp"
#include "steuerung/abbruch.hpp"
#include "steuerung/antwortdaten.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::steuerung {

// The refusal of every command that would change client files or the patcher.
inline constexpr std::string_view NurPruefenText =
    "Nur-Prüfen-Modus: Clientdateien und Patcher bleiben unverändert";

// Reply data and error of one command; both may be present.
struct Ausgang {
  std::optional<Antwortdaten> Daten;
  kern::Fehler Fehler;

  Ausgang(Antwortdaten d) : Daten(std::move(d)) {}   // NOLINT(google-explicit-constructor)
  Ausgang(kern::Fehler f) : Fehler(std::move(f)) {}  // NOLINT(google-explicit-constructor)
  Ausgang(Antwortdaten d, kern::Fehler f) : Daten(std::move(d)), Fehler(std::move(f)) {}
};

// One command of the page, run on the remembered folder with the controller's
// settings; an operation it begins registers with `abbruch`.
using Befehl = Ausgang (*)(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf);

}  // namespace kelvora::steuerung
