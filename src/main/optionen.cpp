/*
 * Builds an option table that writes into one Optionen value, parses the arguments with it, and
 * rejects leftover words and conflicting switches. It then makes the folder absolute, checks the
 * manifest address, and fills in the default settings path unless only the version is wanted.
 * schalterGesetzt is a separate scan that cannot fail: it tells whether a switch is on without
 * running the parser.
 */
#include "main/optionen.hpp"

#include <algorithm>

#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/system/pfad.hpp"
#include "main/flaggen.hpp"

namespace kelvora {

namespace {

// The options in their order, with the help texts users see.
Flaggen optionsTabelle(Optionen& o) {
  // Each entry keeps a pointer into `o`, so parsing writes straight into it, and `o` must outlive
  // the returned table.
  Flaggen f("Kelvora-Patcher");
  f.schalter("konsole", &o.Konsole, "ohne Fenster in der Konsole arbeiten (Tests, Notfälle)");
  f.schalter(
      "pruefen", &o.Lauf.NurPruefen,
      "nur prüfen, keine Clientdateien ändern (Konsole: Rückgabe 0 = aktuell, 1 = Update verfügbar, 2 = "
      "Fehler)");
  f.schalter("rueckgaengig", &o.Rueckgaengig, "Konsole: Stand vor dem Patcher wiederherstellen");
  f.schalter("spielen", &o.Spielen, "Konsole: nach erfolgreicher Prüfung ovgame.exe patchme starten");
  f.text("ordner", &o.Lauf.Ordner, "", "Orvandel-Ordner (sonst gemerkter Ordner bzw. Ordnerdialog)");
  // The default is the address the fresh Laufparameter already holds, so leaving the flag out
  // keeps that address.
  f.text("manifest-url", &o.Lauf.ManifestURL, o.Lauf.ManifestURL,
         "Adresse von manifest.json (https:// oder für Tests file://)");
  f.text("konfig", &o.Lauf.KonfigPfad, "",
         "Einstellungsdatei (Vorgabe %APPDATA%\\KelvoraGermany\\patcher.json)");
  f.schalter("version", &o.Version, "Version ausgeben");
  f.schalter(
      "selbst-update", &o.SelbstUpdate,
      "Konsole: nur den Patcher auf die im signierten Manifest angebotene neuere Version aktualisieren");
  f.schalter("nach-selbst-update", &o.NachSelbstUpdate,
             "Fenster: einmal die neue Version nennen (setzt der Patcher nach seinem Selbst-Update)");
  return f;
}

// The combinations that make no sense together; plain errors without a cause.
kern::Status pruefeKombination(const Optionen& o) {
  if (o.Rueckgaengig && o.Lauf.NurPruefen)
    return kern::Fehler::neu("--rueckgaengig und --pruefen schließen sich aus");
  if (o.Spielen && o.Lauf.NurPruefen) {
    return kern::Fehler::neu("--spielen und --pruefen schließen sich aus (Nur-Prüfen startet nichts)");
  }
  // Self-update is accepted only as a console run with none of the three other run switches; e.g.
  // --selbst-update --konsole passes, while adding --spielen fails.
  if (o.SelbstUpdate && (!o.Konsole || o.Lauf.NurPruefen || o.Rueckgaengig || o.Spielen)) {
    return kern::Fehler::neu(
        "--selbst-update nur mit --konsole und ohne --pruefen, --rueckgaengig, --spielen (im Fenster fragt "
        "der "
        "Patcher selbst)");
  }
  return kern::ok();
}

}  // namespace

kern::Resultat<Optionen> liesOptionen(const std::vector<std::string>& args, std::ostream& fehlerAusgabe) {
  Optionen o;
  // `o` lives until this function returns it, which keeps the table's pointers valid during the
  // parse.
  Flaggen flaggen = optionsTabelle(o);
  const std::vector<std::string> rest = KELVORA_TRY(flaggen.lies(args, fehlerAusgabe));
  // Only the first leftover word is named in the error.
  if (!rest.empty()) return kern::fehler("unerwartete Angabe %q", rest.front());
  // Conflicts are checked before the folder is resolved, so they are reported even when the folder
  // cannot be resolved.
  KELVORA_PRUEFE(pruefeKombination(o));
  if (!o.Lauf.Ordner.empty()) {
    auto ordner = kern::absolut(o.Lauf.Ordner);
    if (!ordner) return kern::fehler("Ordner %q nicht auflösbar: %w", o.Lauf.Ordner, ordner.error());
    o.Lauf.Ordner = std::move(*ordner);
  }
  KELVORA_PRUEFE(kern::PruefeQuelle(o.Lauf.ManifestURL));
  // Printing the version must work in any environment: a new copy is probed
  // with --version before it replaces the running one.
  if (o.Lauf.KonfigPfad.empty() && !o.Version) {
    auto standard = kern::StandardKonfigPfad();
    if (!standard) return kern::fehler("Einstellungsordner nicht ermittelt: %w", standard.error());
    o.Lauf.KonfigPfad = std::move(*standard);
  }
  return o;
}

bool schalterGesetzt(const std::vector<std::string>& args, std::initializer_list<std::string_view> namen) {
  for (std::string_view arg : args) {
    // Everything after "--" is plain text, so no switch can follow it.
    if (arg == "--") return false;
    // Words without a leading dash are skipped; one or two dashes are removed, so "-konsole" and
    // "--konsole" count the same.
    if (!arg.starts_with('-')) continue;
    arg.remove_prefix(1);
    if (arg.starts_with('-')) arg.remove_prefix(1);
    // For "--konsole=x", the name is "konsole" and the text after '=' is "x".
    const auto gleich = arg.find('=');
    const std::string_view name = arg.substr(0, gleich);
    if (std::find(namen.begin(), namen.end(), name) == namen.end()) continue;
    // A switch given without '=' is on.
    if (gleich == std::string_view::npos) return true;
    // An unreadable word counts as on: the parse that follows will refuse it
    // in the mode the user asked for.
    if (wahrheitswort(arg.substr(gleich + 1)).value_or(true)) return true;
  }
  // Reached when no named switch is found, or when "--" comes first.
  return false;
}

}  // namespace kelvora
