// The client folder and the state of its files: is it a client folder, and
// which files need an update.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"

namespace kelvora::kern {

// The game executable that marks a client folder.
inline constexpr std::string_view Spieldatei = "ovgame.exe";

// The state of one client file.
enum class Zustand {
  Aktuell,           // regular file, hash and size as the manifest says
  UpdateVerfuegbar,  // regular file, hash or size differs
  Fehlt,             // nothing under that name
};
// The texts the page keys its display on: "aktuell", "Update verfügbar", "fehlt".
std::string_view text(Zustand z);

// The state of one manifest file.
struct DateiStatus {
  std::string Name;
  kern::Zustand Zustand = Zustand::Fehlt;
  std::string LokalSHA256;  // empty when the file is missing
  std::int64_t LokalSize = 0;
  kern::Datei Soll;

  bool operator==(const DateiStatus&) const = default;
};
// JSON form, keys in field order; "lokal_sha256" left out when empty.
void schreibeJson(json::Schreiber& s, const DateiStatus& d);

// Accepts `ordner` when "ovgame.exe" in it is a regular file (links followed).
Status PruefeOrdner(std::string_view ordner);
// One record per manifest file, in manifest order. Links, folders and other
// non-regular entries in place of a client file end the check.
Resultat<std::vector<DateiStatus>> PruefeDateien(std::string_view ordner, const Manifest& m);
// True as soon as one file is not current.
bool BrauchtUpdate(const std::vector<DateiStatus>& st);

}  // namespace kelvora::kern
