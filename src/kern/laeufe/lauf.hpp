// One run of a front end and everything it does to the settings file: it
// reads them once, works on one client folder against one manifest address,
// remembers the folder, records the installed release and its folder or
// clears them after an undo, keeps the remembered manifest times and the
// main-key block, and writes through one writer. The console and the
// controller only show what it reports.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/berichte.hpp"
#include "kern/spielordner/ergebnis.hpp"

namespace kelvora::kern {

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

class Lauf {
 public:
  // A run for a front end: the settings at a.KonfigPfad are read now, and the
  // run works on a.Ordner or, when that is empty, on the remembered folder.
  // Fails with "Einstellungen nicht lesbar: %w".
  static Resultat<Lauf> Beginne(Ablauf a);
  // A run of one core operation on its own: the settings are read when first
  // needed, and the run works on a.Ordner.
  explicit Lauf(Ablauf a);

  // The run's parameters; their url() is the manifest address the run uses.
  const Ablauf& Parameter() const { return ablauf_; }
  // The settings as read, with what this run changed. Only after Beginne.
  const Konfig& Einstellungen() const { return *konfig_; }
  // The release recorded for the run's folder, or "".
  std::string Installiert() const;

  // Works on `ordner` from now on without remembering it.
  void SetzeOrdner(std::string ordner);
  // Works on `ordner` from now on and remembers it at once, so the choice
  // holds even when the run fails later.
  Status MerkeOrdner(std::string ordner);

  // Asks `frage` for the go-ahead right before files are replaced.
  void SetzeVorDemErsetzen(std::function<bool()> frage);
  // Where the run's messages and its download progress go from now on.
  void SetzeMeldung(std::function<void(const std::string&)> meldung);
  void SetzeFortschritt(FortschrittFn fortschritt);

  // Checks the run's folder against the signed manifest.
  Resultat<Pruefung> Pruefe(const Kontext& ctx);
  // Updates the run's folder; after a success records the release as
  // installed there, and saves once.
  Aktualisierung Aktualisiere(const Kontext& ctx);
  // Puts back the state from before the patcher; when anything went back the
  // recorded release is cleared, and saved.
  Rueckgabe Rueckgaengig();

  // For the core's operations. ---------------------------------------------
  // The settings, read on first use. Fails with "Einstellungen nicht lesbar: %w".
  Resultat<const Konfig*> einstellungen();
  // Blocks the main key `id` and saves at once, since the block must hold
  // even if the run goes no further; the note says what could not be saved
  // (empty when there is nothing to say).
  std::string sperreHaupt(const std::string& id);
  // Remembers `m`'s creation time, vouched for by the key of `rolle`, for the
  // run's manifest address, at most MaxVorlaufSekunden ahead of the run's
  // clock. Saved by the caller's next save.
  void merkeStand(const Manifest& m, const Rolle& rolle);
  // Saves the times remembered by this run, when there are any; a failure
  // does not undo the success the times stand for and is reported as a note
  // through the run's messages.
  void sichereStaende();

 private:
  // The one writer: the run's record, with only the times this run
  // remembered; those on disk stay through the save's merge.
  Status speichere() const;

  Ablauf ablauf_;
  std::optional<Konfig> konfig_;
  std::map<std::string, ManifestStand> gemerkt_;
};

}  // namespace kelvora::kern
