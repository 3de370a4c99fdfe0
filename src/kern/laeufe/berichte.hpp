// What a check and an update run report, and their JSON forms for the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/ergebnis.hpp"

namespace kelvora::kern {

// The result of a check.
struct Pruefung {
  kern::Manifest Manifest;
  std::vector<DateiStatus> Dateien;
  bool UpdateNoetig = false;
  Rolle Signatur;
  std::vector<std::string> Hinweise;
  std::optional<PatcherDatei> PatcherUpdate;
};
// JSON form, keys in field order; "hinweise" and "patcher_update" left out when empty.
void schreibeJson(json::Schreiber& s, const Pruefung& p);

// The result of an update run.
struct Bericht {
  // The check the run acted on; after an installation the check made after it.
  std::optional<kern::Pruefung> Pruefung;
  kern::Ergebnis Ergebnis;
  bool Geaendert = false;
  bool NeuGeladen = false;
  std::vector<std::string> Hinweise;
};
// JSON form, keys in field order; "pruefung" null when absent, "hinweise" left out when empty.
void schreibeJson(json::Schreiber& s, const Bericht& b);

// What an update run did, for the front end to show.
struct Aktualisierung {
  // Absent when the run failed before its first check.
  std::optional<kern::Bericht> Bericht;
  kern::Fehler Fehler;      // empty on success
  std::string Installiert;  // after a success: the release now current in the folder
  // Why the installed release could not be recorded; empty when it was, or
  // when nothing had to be recorded.
  kern::Fehler NichtGemerkt;
};

// What an undo did, for the front end to show.
struct Rueckgabe {
  kern::Ergebnis Ergebnis;  // what went back, also when the undo failed later
  kern::Fehler Fehler;      // empty on success
  // Why the settings could not be updated; empty when they were, or when
  // nothing went back.
  kern::Fehler NichtGemerkt;
};

}  // namespace kelvora::kern
