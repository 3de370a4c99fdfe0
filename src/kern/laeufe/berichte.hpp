// What a check and an update run report, and their JSON forms for the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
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

}  // namespace kelvora::kern
