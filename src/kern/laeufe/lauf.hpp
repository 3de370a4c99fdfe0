// One run of a front end and everything it does to the settings file: it
// reads them once, works on one client folder against one manifest address,
// checks, updates and undoes, remembers the folder, records the installed
// release or clears it after an undo, keeps the remembered manifest times and
// the main-key block. It writes only what it changed, merged with the file as
// it is at each save, so runs of other patchers keep theirs. The console and
// the controller only show what it reports.
#pragma once

#include <functional>
#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/laeufe/berichte.hpp"
#include "kern/laeufe/laufeinstellungen.hpp"
#include "kern/laeufe/pruefen.hpp"

namespace kelvora::kern {

// What taking a folder did to the settings.
struct Ordnerwahl {
  // Why the folder could not be remembered; empty when it was, or when
  // nothing was to be saved.
  kern::Fehler NichtGemerkt;
};

class Lauf {
 public:
  // The only way to a run: the settings at a.KonfigPfad are read now, and the
  // run works on a.Ordner or, when that is empty, on the remembered folder.
  // Fields of the settings that do not read are named once through
  // a.Meldung. Fails with "Einstellungen nicht lesbar: %w".
  static Resultat<Lauf> Beginne(Ablauf a);

  // The run's parameters, with the folder it works on.
  const Ablauf& Parameter() const { return ablauf_; }
  // The settings as read, with what this run changed, and after each save
  // with what other patchers saved meanwhile.
  const Konfig& Einstellungen() const { return einstellungen_.Stand(); }
  // The release recorded for the run's folder, or "".
  std::string Installiert() const;

  // Takes `ordner`, which the player chose or named, as the run's folder. It
  // must be a client folder: otherwise that error, and the run is unchanged.
  // With `merken`, a folder other than the remembered one is remembered at
  // once, so the choice holds even when the run fails later.
  Resultat<Ordnerwahl> NimmOrdner(std::string ordner, bool merken);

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
  // release recorded for this folder is cleared, and saved.
  Rueckgabe Rueckgaengig();

  // The manifest checked against the settings: a manifest the reserve key
  // verified blocks the main key (saved at once), and one created before the
  // time remembered for the address is refused.
  GesperrteLadung LadeManifest(const Kontext& ctx);
  // The run acted on `m`, verified by the key of `rolle`: its time is
  // remembered for the run's address and saved; a failure to save becomes a
  // note through the run's messages.
  void NimmAn(const Manifest& m, Rolle rolle);

 private:
  Lauf(Ablauf a, Laufeinstellungen e) : ablauf_(std::move(a)), einstellungen_(std::move(e)) {}

  Ablauf ablauf_;
  Laufeinstellungen einstellungen_;
};

}  // namespace kelvora::kern
