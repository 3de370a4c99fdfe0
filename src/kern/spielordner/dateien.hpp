// The client folder and the state of its files: is it a client folder, which
// files need an update, may the patcher write there, and how a failed write is
// explained to the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"

namespace kelvora::kern {

// The game executable that marks a client folder.
inline constexpr std::string_view Spieldatei = "ovgame.exe";
// Name start of the short-lived file of the write test.
inline constexpr std::string_view SchreibtestPraefix = ".kelvora-schreibtest-";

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

// SHA-256 (64 lower-case hex digits) and the number of bytes read.
struct Hash {
  std::string SHA256;
  std::int64_t Bytes = 0;
};

// Accepts `ordner` when "ovgame.exe" in it is a regular file (links followed).
Status PruefeOrdner(std::string_view ordner);
// Streams the file through SHA-256.
Resultat<Hash> HashDatei(const std::string& pfad);
// Like HashDatei for a path that must name a regular file itself: a symbolic
// link is not followed, and it or any other kind of entry gives no hash.
Resultat<std::optional<Hash>> hashNormaleDatei(const std::string& pfad);
// One record per manifest file, in manifest order. Links, folders and other
// non-regular entries in place of a client file end the check.
Resultat<std::vector<DateiStatus>> PruefeDateien(std::string_view ordner, const Manifest& m);
// True as soon as one file is not current.
bool BrauchtUpdate(const std::vector<DateiStatus>& st);
// Creates and deletes a probe file in `ordner`.
Status PruefeSchreibrecht(std::string_view ordner);

// The wording of a failed write in `ordner`, with the hints for missing rights.
Fehler schreibFehler(std::string_view ordner, const Fehler& ursache);
// True when a whole component of `ordner` is a programs folder ("Programme",
// "Program Files", "Program Files (x86)"), in any letter case.
bool istProgrammeOrdner(std::string_view ordner);

}  // namespace kelvora::kern
