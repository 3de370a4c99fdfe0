/*
 * Parses address text into an Adresse by the grammar of RFC 3986, resolves references against a
 * base, and writes addresses back as text, with the password masked where asked. zerlegeAdresse
 * first refuses control characters and broken percent escapes, then takes off the scheme,
 * fragment, query and authority in that order and keeps the path as written. loeseAuf combines two
 * parsed addresses and removes dot segments from the result. text() joins the components again;
 * verdeckt and verdeckeText hide a password for messages, the latter working on raw text that may
 * not parse.
 */
#include "kern/netz/adresse.hpp"

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

namespace {

bool istHexZiffer(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Called only after istHexZiffer has accepted c, so the last branch covers 'A' to 'F'.
int hexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A scheme starts with a letter, then takes letters, digits, '+', '-' or '.'.
bool istSchemaZeichen(char c, bool erstes) {
  const bool buchstabe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (erstes) return buchstabe;
  return buchstabe || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

Status pruefeZeichen(std::string_view roh) {
  for (std::size_t i = 0; i < roh.size(); ++i) {
    const auto c = static_cast<unsigned char>(roh[i]);
    // Bytes up to 0x20 include the space, so an address with a blank anywhere is refused.
    if (c <= 0x20 || c == 0x7f) return Fehler::neu("invalid control character or space in URL");
    if (c != '%') continue;
    // A '%' needs two hex digits after it; near the end of the text the quoted part holds only the
    // characters that exist.
    if (i + 2 >= roh.size() || !istHexZiffer(roh[i + 1]) || !istHexZiffer(roh[i + 2])) {
      return fehler("invalid URL escape %q", roh.substr(i, 3));
    }
  }
  return ok();
}

// The scheme's length, 0 when `roh` has none, or an error for a colon in the
// first segment of a relative reference.
Resultat<std::size_t> schemaLaenge(std::string_view roh) {
  // A scheme can only end at a colon that comes before any '/', '?' or '#': "foo/bar:x" counts as
  // relative, and "a1+:x" gives 3.
  const std::size_t ende = roh.find_first_of(":/?#");
  if (ende == std::string_view::npos || roh[ende] != ':') return std::size_t{0};
  if (ende == 0) return Fehler::neu("missing protocol scheme");
  for (std::size_t i = 0; i < ende; ++i) {
    // "1a:x" fails here because its first character is not a letter.
    if (!istSchemaZeichen(roh[i], i == 0))
      return Fehler::neu("first path segment in URL cannot contain colon");
  }
  return ende;
}

// RFC 3986, 5.2.4.
std::string entfernepunktSegmente(std::string_view pfad) {
  std::string ausgabe;
  while (!pfad.empty()) {
    if (pfad.starts_with("../")) {
      pfad.remove_prefix(3);
    } else if (pfad.starts_with("./")) {
      pfad.remove_prefix(2);
    } else if (pfad.starts_with("/./")) {
      pfad.remove_prefix(2);
    } else if (pfad == "/.") {
      pfad = "/";
    } else if (pfad.starts_with("/../") || pfad == "/..") {
      // "/../x" leaves "/x" and "/.." leaves "/"; in both cases the last segment written so far is
      // dropped, e.g. an output "/a/b" becomes "/a".
      pfad = pfad.size() == 3 ? std::string_view("/") : pfad.substr(3);
      const auto schnitt = ausgabe.rfind('/');
      ausgabe.resize(schnitt == std::string::npos ? 0 : schnitt);
    } else if (pfad == "." || pfad == "..") {
      pfad = {};
    } else {
      // Moves one segment with its leading '/' to the output; the search starts at 1 to skip that
      // slash.
      const std::size_t naechster = pfad.find('/', 1);
      const std::size_t laenge = naechster == std::string_view::npos ? pfad.size() : naechster;
      ausgabe.append(pfad.substr(0, laenge));
      pfad.remove_prefix(laenge);
    }
  }
  return ausgabe;
}

// RFC 3986, 5.2.3.
std::string verbinde(const Adresse& basis, const std::string& refPfad) {
  if (basis.MitAutoritaet && basis.Pfad.empty()) return "/" + refPfad;
  const auto schnitt = basis.Pfad.rfind('/');
  if (schnitt == std::string::npos) return refPfad;
  // Keeps the base path up to and including its last '/': "/a/b" with "c" gives "/a/c".
  return basis.Pfad.substr(0, schnitt + 1) + refPfad;
}

}  // namespace

Resultat<Adresse> zerlegeAdresse(std::string_view roh) {
  KELVORA_PRUEFE(pruefeZeichen(roh));
  Adresse a;
  const std::size_t schema = KELVORA_TRY(schemaLaenge(roh));
  if (schema > 0) {
    a.Schema = kleinbuchstaben(roh.substr(0, schema));
    roh.remove_prefix(schema + 1);
  }
  // The fragment is cut before the query because a '?' may appear inside a fragment.
  if (const auto raute = roh.find('#'); raute != std::string_view::npos) {
    a.Fragment = std::string(roh.substr(raute + 1));
    roh = roh.substr(0, raute);
  }
  if (const auto frage = roh.find('?'); frage != std::string_view::npos) {
    a.Abfrage = std::string(roh.substr(frage + 1));
    roh = roh.substr(0, frage);
  }
  // Query and fragment are already removed, so only a '/' can end the authority.
  if (roh.starts_with("//")) {
    a.MitAutoritaet = true;
    roh.remove_prefix(2);
    const std::size_t ende = roh.find('/');
    std::string_view autoritaet = roh.substr(0, ende);
    roh = ende == std::string_view::npos ? std::string_view() : roh.substr(ende);
    // The last '@' ends the user information, so an earlier '@' stays in the user part.
    if (const auto at = autoritaet.rfind('@'); at != std::string_view::npos) {
      a.Zugang = std::string(autoritaet.substr(0, at));
      autoritaet.remove_prefix(at + 1);
    }
    a.Host = std::string(autoritaet);
  }
  a.Pfad = std::string(roh);
  return a;
}

Adresse loeseAuf(const Adresse& basis, const Adresse& ref) {
  Adresse ziel;
  ziel.Fragment = ref.Fragment;
  // A reference with its own scheme replaces the base entirely; only its dot segments are removed.
  if (!ref.Schema.empty()) {
    ziel = ref;
    ziel.Pfad = entfernepunktSegmente(ref.Pfad);
    return ziel;
  }
  ziel.Schema = basis.Schema;
  if (ref.MitAutoritaet) {
    ziel.MitAutoritaet = true;
    ziel.Zugang = ref.Zugang;
    ziel.Host = ref.Host;
    ziel.Pfad = entfernepunktSegmente(ref.Pfad);
    ziel.Abfrage = ref.Abfrage;
    return ziel;
  }
  ziel.MitAutoritaet = basis.MitAutoritaet;
  ziel.Zugang = basis.Zugang;
  ziel.Host = basis.Host;
  // An empty reference path keeps the base path, and also the base query unless the reference
  // brings one.
  if (ref.Pfad.empty()) {
    ziel.Pfad = basis.Pfad;
    ziel.Abfrage = ref.Abfrage ? ref.Abfrage : basis.Abfrage;
    return ziel;
  }
  ziel.Pfad = entfernepunktSegmente(ref.Pfad.starts_with('/') ? ref.Pfad : verbinde(basis, ref.Pfad));
  ziel.Abfrage = ref.Abfrage;
  return ziel;
}

std::string Adresse::text() const {
  std::string t;
  if (!Schema.empty()) t += Schema + ":";
  if (MitAutoritaet) {
    t += "//";
    if (Zugang) t += *Zugang + "@";
    t += Host;
  }
  t += Pfad;
  if (Abfrage) t += "?" + *Abfrage;
  if (Fragment) t += "#" + *Fragment;
  return t;
}

std::string Adresse::verdeckt() const {
  // Without a colon there is no password, so the user name stays visible.
  if (!Zugang || Zugang->find(':') == std::string::npos) return text();
  Adresse kopie = *this;
  kopie.Zugang = Zugang->substr(0, Zugang->find(':')) + ":xxxxx";
  return kopie.text();
}

std::string verdeckeText(std::string_view roh) {
  const auto beginn = roh.find("://");
  if (beginn == std::string_view::npos) return std::string(roh);
  // The authority ends at the first '/', '?' or '#' after "://"; when there is none, substr takes
  // the rest of the text.
  const auto autoritaet = roh.substr(beginn + 3, roh.find_first_of("/?#", beginn + 3) - (beginn + 3));
  const auto at = autoritaet.rfind('@');
  const auto doppelpunkt = autoritaet.find(':');
  if (at == std::string_view::npos || doppelpunkt > at) return std::string(roh);
  const std::size_t von = beginn + 3 + doppelpunkt + 1;
  const std::size_t bis = beginn + 3 + at;
  return std::string(roh.substr(0, von)) + "xxxxx" + std::string(roh.substr(bis));
}

std::string Adresse::pfadDekodiert() const {
  std::string klar;
  klar.reserve(Pfad.size());
  for (std::size_t i = 0; i < Pfad.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands.
    if (Pfad[i] == '%' && i + 2 < Pfad.size() && istHexZiffer(Pfad[i + 1]) && istHexZiffer(Pfad[i + 2])) {
      klar += static_cast<char>(hexWert(Pfad[i + 1]) * 16 + hexWert(Pfad[i + 2]));
      i += 2;
    } else {
      klar += Pfad[i];
    }
  }
  return klar;
}

std::string kleinbuchstaben(std::string_view s) {
  std::string klein(s);
  for (char& c : klein) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return klein;
}

}  // namespace kelvora::kern
