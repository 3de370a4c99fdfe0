/*
 * Words the error for a file in the client folder that could not be changed: errors istSperrFehler
 * accepts get the hint to end the game.
 */
#include "kern/spielordner/aenderfehler.hpp"

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora::kern {

Fehler aenderFehler(std::string_view ordner, std::string_view name, std::string_view was, const Fehler& err) {
  constexpr std::string_view hinweis =
      "Läuft Orvandel noch? Dann bitte das Spiel beenden und erneut versuchen.";
  // An error that istSperrFehler accepts and that is also an access refusal keeps both the hint
  // and the folder's schreibFehler detail.
  if (istSperrFehler(err) && istZugriffVerweigert(err)) {
    return fehler("%s konnte nicht %s werden (%v). %s %w", name, was, err, hinweis,
                  schreibFehler(ordner, err));
  }
  if (istSperrFehler(err)) return fehler("%s konnte nicht %s werden (%w). %s", name, was, err, hinweis);
  return fehler("%s konnte nicht %s werden: %w", name, was, schreibFehler(ordner, err));
}

}  // namespace kelvora::kern
