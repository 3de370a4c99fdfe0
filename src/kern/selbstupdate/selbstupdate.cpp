// The self-update. On Linux the swap keeps a complete executable at the
// executable's path at every moment: the previous version is first copied to
// "<exe>.alt", then the new version replaces the executable in one rename,
// and a rollback is one rename back. A crash or kill anywhere in between
// leaves either version runnable under the usual name, and its next start
// sweeps the rest.
#include "kern/selbstupdate/selbstupdate.hpp"

#include <fcntl.h>

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/schreibziel.hpp"
#include "kern/selbstupdate/patcher_reste.hpp"
#include "kern/selbstupdate/probe.hpp"
#include "kern/selbstupdate/tauschwache.hpp"
#include "kern/selbstupdate/vorige_version.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/fremder_eintrag.hpp"
#include "kern/spielordner/hash_datei.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/patcher_schreibfehler.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/spielordner/zuruecklegen.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

constexpr std::size_t KuerzeBytes = 80;

// The newer version on offer: from the manifest, or from the error of a
// manifest that this patcher is too old for, which may still offer the way out.
// The offer to act on, and the verified manifest it came with. A manifest this
// patcher is too old for is refused, and only its offer comes back.
struct Angebot {
  PatcherDatei Datei;
  std::optional<kern::Manifest> Manifest;
  kern::Rolle Rolle;  // the key that verified `Manifest`
};

Resultat<Angebot> angebotVon(Lauf& lauf, const Kontext& ctx) {
  const Ablauf& a = lauf.Parameter();
  Angebot angebot;
  std::optional<PatcherDatei> datei;
  GesperrteLadung geladen = lauf.LadeManifest(ctx);
  if (!geladen.Fehler) {
    datei = geladen.Manifest.Angebot();
    if (!geladen.Hinweis.empty()) a.melde("%s", geladen.Hinweis);
    angebot.Manifest = std::move(geladen.Manifest);
    angebot.Rolle = std::move(geladen.Rolle);
  } else {
    datei = PatcherAngebot(geladen.Fehler);
    if (!IstNeuer(datei, PatcherVersion)) return geladen.Fehler;
  }
  if (!IstNeuer(datei, PatcherVersion)) {
    return fehler("%w (diese Version: %s)", ErrKeinNeuererPatcher, PatcherVersion);
  }
  angebot.Datei = *datei;
  return angebot;
}

// The download file: removed on the way out unless it became the executable.
class Download {
 public:
  explicit Download(std::string pfad) : pfad_(std::move(pfad)) {}
  ~Download() {
    if (!eingesetzt_) (void)entfernen(pfad_);
  }
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  const std::string& pfad() const { return pfad_; }
  void eingesetzt() { eingesetzt_ = true; }

 private:
  std::string pfad_;
  bool eingesetzt_ = false;
};

// Downloads the offer into the open download file and checks what was saved.
Status ladeUndPruefe(const Ablauf& a, const Kontext& ctx, const std::string& ordner,
                     const std::string& adresse, const PatcherDatei& angebot, OffeneDatei datei) {
  const std::string pfad = datei.pfad();
  Status geladen = a.lader().LadePatcher(ctx, adresse, angebot, schreibeIn(datei.fd(), pfad), a.Fortschritt);
  if (geladen) {
    if (auto s = synchron(datei); !s) geladen = patcherSchreibFehler(ordner, s.error());
  }
  // After an earlier failure a failure to close adds nothing.
  if (auto s = datei.schliessen(); !s && geladen) geladen = patcherSchreibFehler(ordner, s.error());
  if (!geladen) {
    const Fehler grund = ctx.beendet() ? Fehler(ErrAbgebrochen) : geladen.error();
    return fehler("%w. Der Patcher wurde nicht geändert", grund);
  }
  // Read back from disk: a virus scanner or another program may have changed
  // or locked the file since it was written.
  auto hash = HashDatei(pfad);
  if (!hash) {
    return fehler(
        "die gespeicherte neue Version ist nicht lesbar (%v; ein Virenscanner?). Der Patcher wurde nicht "
        "geändert",
        hash.error());
  }
  if (hash->SHA256 != angebot.SHA256 || hash->Bytes != angebot.Size) {
    return fehler("%w: die gespeicherte Datei weicht ab. Der Patcher wurde nicht geändert",
                  ErrPatcherAbweichung);
  }
  return ok();
}

struct Namen {
  std::string Exe;
  std::string Alt;
  std::string Ordner;
};

// The error when the previous version could not be put back (`ursache`):
// which manual steps are left, depending on whether the executable's path
// still holds the new version.
Fehler zuruecklegenGescheitert(const Namen& n, const Fehler& grund, const Fehler& ursache) {
  const std::string exeName = nameVon(n.Exe);
  const std::string altName = nameVon(n.Alt);
  auto da = existiert(n.Exe);
  if (da.has_value() && !*da) {
    return fehler(
        "%v. Zurücklegen gescheitert (%v): die bisherige Version liegt als %s im Ordner %s; bitte in %s "
        "umbenennen",
        grund, ursache, altName, n.Ordner, exeName);
  }
  return fehler(
      "%v. Zurücklegen gescheitert (%v): die bisherige Version liegt als %s im Ordner %s; bitte %s löschen "
      "und %s in %s umbenennen",
      grund, ursache, altName, n.Ordner, exeName, altName, exeName);
}

Fehler wiederhergestellt(const Fehler& grund) {
  return fehler("%v. Die bisherige Version wurde wiederhergestellt", grund);
}

// Puts the previous version back after the new one was moved into place, and
// says in the error what state the folder is in.
Fehler zuruecklegen(const Namen& n, const Fehler& grund) {
  // The rename replaces the new version in one step; there is no moment without an executable.
  if (auto r = umbenennen(n.Alt, n.Exe); !r) return zuruecklegenGescheitert(n, grund, r.error());
  (void)synchronOrdner(n.Ordner);
  entferneUngeprueft(n.Exe);
  return wiederhergestellt(grund);
}

// Swaps, probes and restarts; from here on nothing is cancelled any more, and
// a request to end the process (`wache`) only ends the probe early.
Resultat<PatcherBericht> tausche(const Ablauf& a, const Namen& n, Download& download,
                                 const PatcherDatei& angebot, const SelbstUpdate& su,
                                 const Tauschwache& wache) {
  if (auto s = sichereAlteVersion(n.Exe, n.Alt); !s) {
    return fehler("Patcher nicht ersetzt: %s ließ sich nicht %s (%v). Der Patcher wurde nicht geändert",
                  nameVon(n.Exe), SichernVerb, s.error());
  }
  // Before the new version takes the name: should the process be killed
  // before the probe has answered, the previous version stays at hand.
  if (auto s = markiereUngeprueft(n.Exe); !s) {
    const Fehler grund = fehler("Patcher nicht ersetzt: %v", s.error());
    if (auto v = verwirfAlteVersion(n.Exe, n.Alt); !v) return zuruecklegenGescheitert(n, grund, v.error());
    return wiederhergestellt(grund);
  }
  if (auto r = umbenennen(download.pfad(), n.Exe); !r) {
    const Fehler grund = fehler("Patcher nicht ersetzt: neue Version nicht eingesetzt (%v)", r.error());
    entferneUngeprueft(n.Exe);
    if (auto v = verwirfAlteVersion(n.Exe, n.Alt); !v) return zuruecklegenGescheitert(n, grund, v.error());
    return wiederhergestellt(grund);
  }
  download.eingesetzt();
  (void)synchronOrdner(n.Ordner);

  const Probe probe = su.Probe ? su.Probe : Probe(StandardProbe);
  const std::string erwartet = std::string(ProbeAntwortPraefix) + angebot.Version;
  a.melde("Die neue Version %s wird ausprobiert.", angebot.Version);
  auto antwort = probe(wache.kontext(), n.Exe);
  if (wache.unterbrochen()) {
    return zuruecklegen(
        n, fehler("Patcher nicht ersetzt: das Ausprobieren der neuen Version %s wurde unterbrochen",
                  angebot.Version));
  }
  if (!antwort || *antwort != erwartet) {
    const std::string detail =
        antwort ? format("meldet %q statt %q", kuerze(*antwort), erwartet) : antwort.error().text();
    return zuruecklegen(n,
                        fehler("Patcher nicht ersetzt: die neue Version %s startet nicht wie erwartet (%s)",
                               angebot.Version, detail));
  }
  entferneUngeprueft(n.Exe);

  PatcherBericht bericht{angebot.Version, n.Exe, false};
  if (su.Neustart) {
    if (auto r = su.Neustart(n.Exe); !r) {
      return zuruecklegen(n, fehler("Patcher nicht ersetzt: die neue Version %s ließ sich nicht starten (%v)",
                                    angebot.Version, r.error()));
    }
    bericht.Neugestartet = true;
  }
  return bericht;
}

}  // namespace

std::string kuerze(std::string_view s) {
  if (s.size() <= KuerzeBytes) return std::string(s);
  return std::string(s.substr(0, KuerzeBytes)) + "…";
}

void schreibeJson(json::Schreiber& s, const PatcherBericht& b) {
  s.objektAnfang();
  s.schluessel("version").text(b.Version);
  s.schluessel("exe").text(b.Exe);
  s.schluessel("neugestartet").wahrheit(b.Neugestartet);
  s.objektEnde();
}

Resultat<PatcherBericht> AktualisierePatcher(Lauf& lauf, const Kontext& ctx, const SelbstUpdate& su) {
  const Ablauf& a = lauf.Parameter();
  if (su.Exe.empty()) return Fehler::neu("interner Fehler: Pfad der eigenen Exe unbekannt");
  Namen n;
  n.Exe = KELVORA_TRY(absolut(su.Exe));
  const Angebot gefunden = KELVORA_TRY(angebotVon(lauf, ctx));
  const PatcherDatei& angebot = gefunden.Datei;
  const std::string adresse = KELVORA_TRY(PatcherAdresse(a.ManifestURL, angebot));
  n.Ordner = ordnerVon(n.Exe);
  n.Alt = n.Exe + std::string(PatcherAltEndung);

  Frei frei = KELVORA_TRY(SperrePatcherFuerSelbstUpdate(n.Ordner));
  // Declared first, so the lock goes last, after the download file.
  Aufschub freigeben([&] { frei(); });

  if (auto r = raeumePatcherReste(n.Exe); !r) {
    // Something the patcher never puts there is named as what it is.
    if (auto info = dateiInfo(n.Alt); info && info->Art != DateiArt::Regulaer) {
      return fremderEintrag(n.Alt, info->Art);
    }
    return fehler(
        "die vorige Version %s lässt sich nicht entfernen (läuft sie noch?): %v. Bitte den Patcher schließen "
        "und "
        "erneut starten",
        nameVon(n.Alt), r.error());
  }
  merkeResteGeraeumt(n.Exe);
  a.melde("Lade Patcher %s (%d Bytes).", angebot.Version, angebot.Size);

  auto datei = legeTempAn(n.Ordner, PatcherNeuPraefix);
  if (!datei) return patcherSchreibFehler(n.Ordner, datei.error());
  Download download(datei->pfad());
  KELVORA_PRUEFE(ladeUndPruefe(a, ctx, n.Ordner, adresse, angebot, std::move(*datei)));
  // The download is created for the owner only; the executable is for everyone to run.
  (void)sys::setzeRechte(download.pfad(), ExeRechte);

  // The last moment to say no; whoever says yes commits to the swap.
  if (ctx.beendet() || (a.VorDemErsetzen && !a.VorDemErsetzen())) {
    return fehler("%w. Der Patcher wurde nicht geändert", ErrAbgebrochen);
  }
  Resultat<PatcherBericht> bericht = [&] {
    // Ends the process, once the swap is finished or undone, when it was
    // asked to end meanwhile: then the run says first how it ended.
    const Tauschwache wache;
    Resultat<PatcherBericht> getauscht = tausche(a, n, download, angebot, su, wache);
    if (wache.unterbrochen() && !getauscht) a.melde("%v", getauscht.error());
    return getauscht;
  }();
  if (bericht && gefunden.Manifest) lauf.NimmAn(*gefunden.Manifest, gefunden.Rolle);
  return bericht;
}

}  // namespace kelvora::kern
