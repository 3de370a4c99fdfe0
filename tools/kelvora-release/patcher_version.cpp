/*
 * Reads a patcher file's format from its first bytes and hands the file to the Windows or Linux
 * reader. The result is then checked against the options a release offers it with: version, system
 * and machine, and trusted key ID. Each check turns a mismatch into an error that names the file
 * and the values that disagree.
 */
#include "patcher_version.hpp"

#include "kern/grundlagen/format.hpp"
#include "linux_programm.hpp"
#include "programmdatei.hpp"
#include "windows_programm.hpp"

namespace kelvora::release {

kern::Resultat<Programmangaben> LiesProgrammangaben(const std::string& pfad) {
  Programmdatei datei = KELVORA_TRY(Programmdatei::oeffne(pfad));
  // A file shorter than four bytes, or one whose start cannot be read, gives an empty text and
  // falls through to the default result.
  const std::string anfang = datei.lies(0, 4).value_or("");
  if (anfang.starts_with("MZ")) return liesWindowsProgramm(datei);
  if (anfang ==
      "\x7f"
      "ELF")
    return liesLinuxProgramm(datei);
  // With neither header, the system is unknown, there is no version, machine or record, and the
  // file is unsigned. The checks below let such a file pass wherever they allow a missing value.
  return Programmangaben{};
}

kern::Status PruefeEigeneVersion(const Programmangaben& p, const Versionsangebot& a,
                                 bool ohneEintragErlaubt) {
  if (!p.Version) {
    if (ohneEintragErlaubt) return kern::ok();
    return kern::fehler(
        "%s trägt keine eigene Version in sich, daher ist nicht zu prüfen, ob es Version %s ist; ein so "
        "gebauter Patcher nur mit --ohne-versionseintrag",
        a.Pfad, a.Version);
  }
  // The versions are compared as exact text, so 1.2 and 1.2.0 count as different.
  if (*p.Version == a.Version) return kern::ok();
  return kern::fehler(
      "--%s %s passt nicht zu %s: das Programm trägt die Version %s in sich; das Selbst-Update der Spieler "
      "fragt es danach und stellte den bisherigen Patcher wieder her",
      a.Option, a.Version, a.Pfad, kern::anzeigbar(*p.Version));
}

kern::Status PruefePlattform(const Programmangaben& p, Programmart art, std::string_view was) {
  // An unknown system passes this test, so only a file recognised as the other system is refused.
  if (p.Art != Programmart::Unbekannt && p.Art != art) {
    return kern::fehler("%s ist kein Programm für %s: Spieler dort könnten es nicht starten", was,
                        art == Programmart::Windows ? "Windows" : "Linux");
  }
  if (!p.Maschine || *p.Maschine == MaschineX8664) return kern::ok();
  return kern::fehler(
      "%s ist ein Programm für %s, nicht für %s: die Patcher der Spieler könnten es nicht starten, und ihr "
      "Selbst-Update schlüge bei jedem Versuch fehl",
      was, *p.Maschine, MaschineX8664);
}

kern::Status PruefeVertrauen(const Patchereintrag& e, std::string_view was, std::string_view id) {
  if (vertraut(e, id)) return kern::ok();
  return kern::fehler(
      "%s vertraut %s, nicht der Schlüssel-ID %s, mit der die Release signiert ist: wer es lädt, lehnt "
      "jedes so signierte Manifest ab",
      was, vertrauteIDs(e), id);
}

}  // namespace kelvora::release
