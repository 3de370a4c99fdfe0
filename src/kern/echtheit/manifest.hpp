// The release manifest: its records, strict validation, versions and the
// "patcher too old" error that carries the offered newer patcher.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/json.hpp"

namespace kelvora::kern {

// One file named by the manifest (also the ZIP package).
struct Datei {
  std::string Name;
  std::string SHA256;
  std::int64_t Size = 0;

  bool operator==(const Datei&) const = default;
};

// The systems a manifest offers a patcher for, each under a key of its own:
// a patcher reads only its own system's offer, to it the other key is unknown.
enum class Zielsystem { Windows, Linux };
#ifdef _WIN32
inline constexpr Zielsystem EigenesZielsystem = Zielsystem::Windows;
#else
inline constexpr Zielsystem EigenesZielsystem = Zielsystem::Linux;
#endif

// A patcher executable offered for self-update.
struct PatcherDatei {
  std::string Version;
  std::string Name;
  std::string SHA256;
  std::int64_t Size = 0;
  std::string Notes = {};  // "notes": what is new in this version, for the players; optional

  bool operator==(const PatcherDatei&) const = default;
};

struct Manifest {
  std::int64_t Schema = 0;
  std::string Release;
  std::string Created;
  std::string Client;
  std::string MinPatcher;
  kern::Datei Zip;
  std::vector<kern::Datei> Files;
  std::optional<PatcherDatei> Patcher;       // "patcher": the Windows executable
  std::optional<PatcherDatei> PatcherLinux;  // "patcher_linux": the Linux executable
  std::string Notes = {};  // "notes": what is new in this release, for the players; optional

  // The offer for `system`'s patcher.
  const std::optional<PatcherDatei>& Angebot(Zielsystem system = EigenesZielsystem) const;
  std::optional<PatcherDatei>& Angebot(Zielsystem system = EigenesZielsystem);
  // A ZuAltFehler when `eigene` is older than MinPatcher.
  Status PruefeMindestversion(std::string_view eigene) const;
  // The first entry of Files named `name` (byte for byte) and true; else an empty entry and false.
  std::pair<kern::Datei, bool> Datei(std::string_view name) const;
};

// The running patcher is older than the manifest requires.
struct ZuAltFehler {
  std::string Eigene;
  std::string Mindest;
  std::optional<PatcherDatei> Angebot;
  // The manifest's "created" text as it stands, "" when it has none: a
  // refused manifest is still checked against the releases already taken.
  std::string Erstellt;
};
// The error value for `z`: its text, unwrapping to ErrPatcherZuAlt, carrying `z`.
Fehler zuAltFehler(ZuAltFehler z);

inline constexpr std::array<std::string_view, 4> ErlaubteDateien = {"ovlex_us.txt", "ovrun_us.txt",
                                                                    "ovhost.txt", "ovstr_us.txt"};

inline constexpr std::int64_t MaxManifestBytes = 65536;
inline constexpr std::int64_t MaxZipBytes = 268435456;
inline constexpr std::int64_t MaxDateiBytes = 268435456;
inline constexpr std::int64_t MaxPatcherBytes = 67108864;
inline constexpr std::int64_t Schema = 1;

Resultat<Manifest> ParseManifest(std::string_view daten);
// The same judgement by `system`'s patcher of version `eigene`, which the
// minimum version is compared with; only that system's offer is read.
// ParseManifest is this with PatcherVersion and this build's system.
Resultat<Manifest> ParseManifestFuer(std::string_view daten, std::string_view eigene,
                                     Zielsystem system = EigenesZielsystem);
// The highest version the grammar allows: a patcher of this version is never too old.
inline constexpr std::string_view HoechsteVersion = "99999.99999.99999";
// The manifest key of `system`'s offer.
std::string_view PatcherSchluessel(Zielsystem system);
// The file name `system`'s patcher of `version` must have on the server.
std::string PatcherName(std::string_view version, Zielsystem system = EigenesZielsystem);
Resultat<int> VergleicheVersion(std::string_view a, std::string_view b);
bool IstNeuer(const std::optional<PatcherDatei>& p, std::string_view eigene);
std::optional<PatcherDatei> PatcherAngebot(const Fehler& err);

// Fails with the patcher's own message unless `created` is a creation time
// the patcher reads (RFC 3339).
Status PruefeErstellungsdatum(std::string_view created);

// The anchored patterns, as plain checks.
bool istVersion(std::string_view s);
bool istRelease(std::string_view s);
bool istZipName(std::string_view s);
bool istHex64(std::string_view s);
bool istSchluesselID(std::string_view s);
bool istErlaubt(std::string_view name);

// JSON writing form, keys in field order; an absent offer and empty notes are left out.
void schreibeJson(json::Schreiber& s, const kern::Datei& d);
void schreibeJson(json::Schreiber& s, const PatcherDatei& p);
void schreibeJson(json::Schreiber& s, const Manifest& m);

}  // namespace kelvora::kern
