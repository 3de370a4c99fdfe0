// The per-user settings file patcher.json and the blocked main keys.
//
// Every blocked main-key ID is stored twice: in the file and as an empty marker
// file beside it. Loading merges both and saving never drops a block that is on
// disk, so a block survives a lost, damaged or stale settings file.
//
// Several patchers may use one settings file at once (a window and a console,
// two consoles). Every save reads what is on disk and writes it back merged
// while it holds the settings lock (konfigsperre.hpp), so nothing another
// patcher saved meanwhile is lost.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// A remembered manifest time and the ID of the key that vouched for it: the
// one whose signature the manifest carried. Times from older patchers carry no
// ID ("").
struct ManifestStand {
  std::string Erstellt;
  std::string Schluessel;

  bool operator==(const ManifestStand&) const = default;
};

struct Konfig {
  std::string Ordner;       // the client folder chosen last; read back absolute
  std::string Installiert;  // the release last recorded as installed in InstOrdner
  std::string InstOrdner;   // the client folder Installiert belongs to
  // Blocked main-key IDs: valid IDs only, no duplicates, ascending byte order.
  std::vector<std::string> GesperrteHaupt;
  // Per manifest address, the `created` time of the newest manifest that an
  // update or a self-update acted on. A server can then not hand back an older,
  // still validly signed release. Only valid RFC 3339 times are kept; a bad
  // entry in the file is dropped alone. A time whose key is blocked does not
  // count and is dropped when read or saved: a stolen key may have vouched
  // for a time far ahead that would refuse every rescue release. A time
  // without a key ID counts only while no main key is blocked, since it may
  // be one the blocked key vouched for.
  std::map<std::string, ManifestStand> ManifestStaende;

  // Writes the settings to `pfad`, merged with the blocks and the remembered
  // times already on disk; this record itself is not changed. Ordner,
  // Installiert and InstOrdner are written as this record has them: a run
  // saves with SpeichereAenderung, which keeps what others changed meanwhile.
  Status Speichere(const std::string& pfad) const;
  // True when `id` is blocked.
  bool HauptGesperrt(std::string_view id) const;
  // Installiert when it was recorded for exactly this folder text, else "".
  std::string InstalliertIn(std::string_view ordner) const;
  // The remembered `created` time for `adresse` that still counts, or "".
  std::string StandVon(const std::string& adresse) const;
  // Remembers `erstellt`, vouched for by the key `schluessel`, for `adresse`
  // unless the same or a later time that still counts is remembered already;
  // an invalid time is ignored. True when it changed.
  bool MerkeStand(const std::string& adresse, const std::string& erstellt, const std::string& schluessel);
  // Whether a remembered time still counts: its key is not blocked.
  bool Zaehlt(const ManifestStand& stand) const;

  bool operator==(const Konfig&) const = default;
};

// What one run changed in the settings. A save applies it to the file as it
// is at that moment, so a field another patcher changed meanwhile keeps its
// value unless this run changed it too.
struct Konfigaenderung {
  // The folder the player chose.
  std::optional<std::string> Ordner;
  // The release now installed, and the folder it is installed in.
  struct Installation {
    std::string Release;
    std::string Ordner;
  };
  std::optional<Installation> Installiert;
  // After an undo in this folder: the release recorded for it is gone. A
  // release recorded for another folder stays.
  std::optional<std::string> VergissInstallationIn;
  // Main keys blocked from now on.
  std::vector<std::string> GesperrteHaupt;
  // Manifest times to remember; the later of a time here and one on disk stays.
  std::map<std::string, ManifestStand> ManifestStaende;

  bool Leer() const;
  // Applies the change to `k`.
  void WendeAn(Konfig& k) const;
};

// Applies `aenderung` to the settings on disk at `pfad` and writes them, with
// the blocks and times merged as Konfig::Speichere does; what was written.
Resultat<Konfig> SpeichereAenderung(const std::string& pfad, const Konfigaenderung& aenderung);

// APPDATA when set, else $XDG_CONFIG_HOME, else ~/.config; then
// KelvoraGermany/patcher.json.
Resultat<std::string> StandardKonfigPfad();
// The file and the markers merged. A missing file, or one that is no JSON
// object, reads as empty settings. A field of the wrong type is left out
// alone, and its key is added to `ungelesen` when given: the other fields,
// the remembered times above all, still count.
Resultat<Konfig> LadeKonfig(const std::string& pfad, std::vector<std::string>* ungelesen = nullptr);
// Blocks the main key `id` in the file and by its marker. The times that key
// vouched for no longer count from then on.
Status SperreHauptschluessel(const std::string& pfad, std::string_view id);
// The marker file of a blocked ID beside the settings file `pfad`.
std::string SperrMarkierung(std::string_view pfad, std::string_view id);

}  // namespace kelvora::kern
