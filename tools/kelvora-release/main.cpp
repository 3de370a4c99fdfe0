// kelvora-release: the publisher's tool for keys, signatures and release folders.
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "befehle.hpp"
#include "kern/grundlagen/format.hpp"
#include "online_pruefung.hpp"
#include "paket.hpp"
#include "schluesselpaar.hpp"
#include "signieren.hpp"

namespace {

using namespace kelvora::release;

// Printed to standard error with exit code 2 when no command is given or it is unknown, and to
// standard output with exit code 0 for hilfe, -h or --help.
constexpr std::string_view Hilfe =
    "Aufruf:\n"
    "  kelvora-release schluessel --privat DATEI\n"
    "      neues Schlüsselpaar; der private Schlüssel kommt nach DATEI (Rechte 0600),\n"
    "      der öffentliche Schlüssel wird ausgegeben\n"
    "  kelvora-release oeffentlich --privat DATEI\n"
    "      gibt den öffentlichen Schlüssel zu DATEI aus\n"
    "  kelvora-release signieren --privat DATEI [--zukunft-erlauben] MANIFEST\n"
    "      schreibt MANIFEST.sig; nicht für ein Manifest, dessen created kein Patcher liest;\n"
    "      ein mehr als 5 Minuten in der Zukunft datiertes nur mit --zukunft-erlauben\n"
    "  kelvora-release pruefen --schluessel ed25519:… MANIFEST\n"
    "      prüft MANIFEST.sig mit diesem öffentlichen Schlüssel\n"
    "  kelvora-release paket --privat DATEI --release R --ausgabe ORDNER [--mindest VERSION]\n"
    "                        [--patcher EXE --patcher-version V]\n"
    "                        [--patcher-linux PROGRAMM --patcher-linux-version V]\n"
    "                        [--unsigniert] [--signatur-ca DATEI] [--ohne-versionseintrag]\n"
    "                        [--hinweise TEXTDATEI] [--patcher-hinweise TEXTDATEI]\n"
    "                        CLIENTDATEI…\n"
    "      baut einen vollständigen, signierten Release-Ordner; bietet den Patcher für\n"
    "      Windows (EXE) und für Linux (PROGRAMM) an, wenn angegeben: ein Programm für\n"
    "      x86-64, das die Version V in sich trägt und dem Schlüssel aus --privat vertraut\n"
    "      (ein Programm ohne solche Einträge nur mit --ohne-versionseintrag); ein\n"
    "      Windows-Programm ohne Authenticode-Signatur nur mit --unsigniert ohne Warnung;\n"
    "      DATEI nennt Wurzelzertifikate, mit denen osslsigncode die Signatur bestätigt;\n"
    "      TEXTDATEI: was neu ist, für die Spieler (Text ohne Markup, höchstens 2000 Zeichen),\n"
    "      zur Release (--hinweise) und zum angebotenen Patcher (--patcher-hinweise)\n"
    "  kelvora-release pruefen-online [--schluessel ed25519:…]… [--reserve-schluessel ed25519:…]\n"
    "                                 [--reserve-erwartet] [--vorige-erstellt ZEIT] ADRESSE\n"
    "      prüft die veröffentlichte Release unter ADRESSE (manifest.json) so, wie Spieler\n"
    "      sie erhalten, und ob die angebotenen Patcher ADRESSE laden und dem Schlüssel\n"
    "      vertrauen, mit dem sie signiert ist; ohne Schlüssel mit denen der angebotenen\n"
    "      Patcher, sonst mit den eingebauten; ZEIT ist das created der vorigen Release;\n"
    "      eine mit dem Reserveschlüssel signierte Release nur mit --reserve-erwartet.\n"
    "      Exit 0: alles bestanden, 1: eine Prüfung fehlgeschlagen, 2: falscher Aufruf\n";

// Ausfuehren gets the arguments after the command name and the stream for its results; the Status
// it returns decides the exit code in main.
struct Befehl {
  std::string_view Name;
  kelvora::kern::Status (*Ausfuehren)(Argumente, std::ostream&);
};

// Searched in order for an exact match of the first argument; each name appears once, so at most
// one command runs.
constexpr Befehl Befehle[] = {
    {"schluessel", befehlSchluessel}, {"oeffentlich", befehlOeffentlich},
    {"signieren", befehlSignieren},   {"pruefen", befehlPruefen},
    {"paket", befehlPaket},           {"pruefen-online", befehlPruefenOnline},
};

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program's own name, is left out, so args[0] is the command.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << Hilfe;
    return 2;
  }
  // Help that was asked for counts as success and goes to standard output, unlike the help shown
  // after a wrong call.
  if (args[0] == "hilfe" || args[0] == "-h" || args[0] == "--help") {
    std::cout << Hilfe;
    return 0;
  }
  for (const Befehl& befehl : Befehle) {
    if (befehl.Name != args[0]) continue;
    // subspan(1) drops the command name, so each command sees only its own options and operands.
    auto ergebnis = befehl.Ausfuehren(std::span(args).subspan(1), std::cout);
    // Scripts read the public key from standard output; a lost line is a failure.
    if (ergebnis && !std::cout.flush())
      ergebnis = kelvora::kern::Fehler::neu("Standardausgabe nicht schreibbar");
    // The failed checks are on standard output already, one line each.
    if (!ergebnis && kelvora::kern::ist(ergebnis.error(), ErrNichtBestanden)) return 1;
    // Exit codes: 0 on success, 1 when a check failed, 2 for any other error, which goes to
    // standard error prefixed with the command name, as in "kelvora-release signieren: …".
    if (!ergebnis) {
      std::cerr << "kelvora-release " << befehl.Name << ": " << ergebnis.error().text() << '\n';
      return 2;
    }
    // A match always returns here, so the unknown-command message below is reached only when no
    // name matched.
    return 0;
  }
  // %q quotes the unknown command, and the help follows so the user sees the valid names.
  std::cerr << kelvora::kern::format("unbekannter Befehl %q", args[0]) << '\n' << Hilfe;
  return 2;
}
