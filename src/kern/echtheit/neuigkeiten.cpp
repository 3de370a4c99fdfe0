/*
 * Checks release notes one code point at a time and returns the first rule they break, naming
 * `was` in the message.
 */
#include "kern/echtheit/neuigkeiten.hpp"

#include "kern/grundlagen/druckbar.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/utf8.hpp"

namespace kelvora::kern {

Status PruefeNeuigkeiten(std::string_view text, std::string_view was) {
  std::int64_t zeichen = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Codepunkt c = dekodiereUtf8(text, i);
    i += c.Laenge;
    // The count rises before the code point is judged, so an undecodable sequence also counts, and
    // code point 2001 fails on length whatever it is.
    if (++zeichen > MaxNeuigkeitenZeichen) {
      return fehler("Manifest: %s sind länger als %d Zeichen", was, MaxNeuigkeitenZeichen);
    }
    if (c.Wert < 0) return fehler("Manifest: %s sind kein gültiges UTF-8", was);
    if (c.Wert == '<' || c.Wert == '>') return fehler("Manifest: %s enthalten Markup (< oder >)", was);
    if (c.Wert != '\n' && !druckbar(static_cast<char32_t>(c.Wert))) {
      return fehler("Manifest: %s enthalten das nicht druckbare Zeichen U+%04X", was, c.Wert);
    }
  }
  return ok();
}

}  // namespace kelvora::kern
