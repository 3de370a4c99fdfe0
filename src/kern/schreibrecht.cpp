// Writing into the client folder: the write test and the wording of a failed write.
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <string>

#include "kern/dateien.hpp"
#include "kern/dateisystem.hpp"
#include "kern/format.hpp"
#include "kern/pfad.hpp"
#include "kern/utf8.hpp"

namespace kelvora::kern {

Status PruefeSchreibrecht(std::string_view ordner) {
  Resultat<OffeneDatei> probe = legeTempAn(std::string(ordner), SchreibtestPraefix);
  if (!probe) return schreibFehler(ordner, probe.error());
  const std::string pfad = probe->pfad();
  // A failure to close does not make the folder less writable.
  (void)probe->schliessen();
  if (unlink(pfad.c_str()) != 0) return schreibFehler(ordner, ausSystemaufruf("remove", pfad));
  return ok();
}

Fehler schreibFehler(std::string_view ordner, const Fehler& ursache) {
  if (istZugriffVerweigert(ursache)) {
    const std::string_view hinweis =
        istProgrammeOrdner(ordner)
            ? "Der Ordner liegt unter „Programme“; dort dürfen Programme ohne Administratorrechte nicht "
              "schreiben. "
              "Bitte Orvandel in einen eigenen Ordner wie C:\\Orvandel verschieben."
            : "Bitte Schreibrechte für den Ordner einrichten oder Orvandel in einen eigenen Ordner wie "
              "C:\\Orvandel verschieben.";
    return fehler("%w in %s. %s Der Patcher fordert bewusst keine Administratorrechte an.",
                  ErrKeineSchreibrechte, ordner, hinweis);
  }
  return fehler("Schreiben in %s fehlgeschlagen: %w", ordner, ursache);
}

namespace {

// Lower-cases every code point with Unicode's case mapping, independent of the
// process locale. An invalid UTF-8 byte becomes U+FFFD.
std::u32string klein(std::string_view text) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::u32string aus;
  for (std::size_t i = 0; i < text.size();) {
    const Codepunkt c = dekodiereUtf8(text, i);
    const wint_t zeichen = c.wert < 0 ? 0xFFFD : static_cast<wint_t>(c.wert);
    aus += static_cast<char32_t>(towlower_l(zeichen, unicode));
    i += c.laenge;
  }
  return aus;
}

}  // namespace

bool istProgrammeOrdner(std::string_view ordner) {
  // Both separators count: the folder may be written the Windows way.
  for (const std::string_view teil : bestandteile(ordner, "/\\")) {
    const std::u32string k = klein(teil);
    if (k == U"programme" || k == U"program files" || k == U"program files (x86)") return true;
  }
  return false;
}

}  // namespace kelvora::kern
