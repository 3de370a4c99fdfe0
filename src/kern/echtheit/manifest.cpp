/*
 * Parses, checks and writes the release manifest JSON. ParseManifestFuer reads the document twice.
 * First only the head is read: schema and min_patcher. A patcher below the minimum gets a
 * ZuAltFehler that carries this system's newer patcher offer and the "created" text. Otherwise the
 * whole document is decoded into a Manifest and checked by pruefe. The system's patcher entry is
 * then read again by liesPatcher and validated on its own. The pattern functions guard the single
 * fields, and schreibeJson writes a Manifest back in a fixed key order.
 */
#include "kern/echtheit/manifest.hpp"

#include <algorithm>
#include <functional>

#include "kelvora/konstanten.hpp"
#include "kern/echtheit/neuigkeiten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/zeit.hpp"

namespace kelvora::kern {

namespace {

// The only client value that pruefe accepts.
constexpr std::string_view UnterstuetzterClient = "zan5";

bool istZiffer(char c) { return c >= '0' && c <= '9'; }
bool istHexKlein(char c) { return istZiffer(c) || (c >= 'a' && c <= 'f'); }
bool istAlnum(char c) { return istZiffer(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One number of a version: "0", or one to five digits without a leading zero.
bool istVersionsteil(std::string_view t) {
  // Five digits at most, so 99999 is the largest part, which fits an int in teileVersion.
  if (t.empty() || t.size() > 5) return false;
  // A leading '0' passes only on its own: "0" is accepted, "01" is rejected.
  if (t[0] == '0') return t.size() == 1;
  for (char c : t) {
    if (!istZiffer(c)) return false;
  }
  return true;
}

bool istNurHex(std::string_view s, std::size_t laenge) {
  if (s.size() != laenge) return false;
  for (char c : s) {
    if (!istHexKlein(c)) return false;
  }
  return true;
}

// Once istVersion holds, there are exactly three digit runs separated by dots; the `++pos` steps
// over each dot. For example, "1.20.3" gives {1, 20, 3}.
Resultat<std::array<int, 3>> teileVersion(std::string_view v) {
  if (!istVersion(v)) return fehler("ungültige Version %q", v);
  std::array<int, 3> teile{};
  std::size_t pos = 0;
  for (int& teil : teile) {
    for (; pos < v.size() && v[pos] != '.'; ++pos) teil = teil * 10 + (v[pos] - '0');
    ++pos;
  }
  return teile;
}

Fehler schemaFehler(std::int64_t schema) {
  return fehler(
      "Manifest-Schema %d wird nicht unterstützt (erwartet %d); bitte neuen Patcher "
      "von " KELVORA_WEBDOMAIN_TEXT " laden",
      schema, Schema);
}

// ---- Decoding -----------------------------------------------------------------

using Leser = std::function<Status(const json::Wert&)>;

// Reads the document as exactly one JSON value and hands it to `fuelle`. A
// value of the wrong shape is judged before anything that trails it.
Status dekodiere(std::string_view daten, const Leser& fuelle) {
  auto gelesen = json::lies(daten);
  const json::Wert* wert = gelesen ? &*gelesen : nullptr;
  if (!gelesen) {
    // Broken JSON fails at once. If only data follows a complete value, the value carried in the
    // error is still handed to `fuelle`.
    if (!gelesen.error().NachDemWert)
      return fehler("Manifest ist kein gültiges JSON: %v", gelesen.error().Beschreibung);
    wert = &gelesen.error().Wert;
  }
  if (auto s = fuelle(*wert); !s) return fehler("Manifest ist kein gültiges JSON: %v", s.error());
  // Reached only after `fuelle` has accepted the value; the trailing data then still fails the
  // whole read.
  if (!gelesen) return Fehler::neu("Manifest enthält Daten nach dem JSON-Objekt");
  return ok();
}

// Name, SHA-256 and size, which a file entry and a patcher entry share.
template <class Eintrag>
Status liesDateiFelder(const json::Wert& w, Eintrag& e) {
  // The fields are read in this order, and the first one that fails ends the read.
  KELVORA_PRUEFE(json::lies(w, "name", e.Name));
  KELVORA_PRUEFE(json::lies(w, "sha256", e.SHA256));
  return json::lies(w, "size", e.Size);
}

Status liesDatei(const json::Wert& w, std::string_view wo, kern::Datei& d) {
  KELVORA_PRUEFE(json::erwarteObjekt(w, wo));
  return liesDateiFelder(w, d);
}

Status liesPatcherDatei(const json::Wert& w, std::string_view schluessel, PatcherDatei& p) {
  KELVORA_PRUEFE(json::erwarteObjekt(w, schluessel));
  KELVORA_PRUEFE(json::lies(w, "version", p.Version));
  KELVORA_PRUEFE(json::lies(w, "notes", p.Notes));
  return liesDateiFelder(w, p);
}

// The "created" text of a manifest whose rest is not read; "" when it is
// missing or no text.
std::string liesErstellt(std::string_view daten) {
  std::string erstellt;
  (void)dekodiere(daten, [&](const json::Wert& w) -> Status {
    if (w.Art == json::Wert::Art::Objekt && !json::lies(w, "created", erstellt)) erstellt.clear();
    return ok();
  });
  return erstellt;
}

// The head: only what decides whether this patcher may read the rest.
Status liesKopf(const json::Wert& w, Manifest& m) {
  KELVORA_PRUEFE(json::erwarteObjekt(w, "manifest"));
  KELVORA_PRUEFE(json::lies(w, "schema", m.Schema));
  return json::lies(w, "min_patcher", m.MinPatcher);
}

Status liesDateien(const json::Wert& w, std::vector<kern::Datei>& dateien) {
  KELVORA_PRUEFE(json::erwarteListe(w, "files"));
  // Filled separately and assigned only when every entry has been read, so a failing list leaves
  // `dateien` as it was.
  std::vector<kern::Datei> neu;
  for (const json::Wert& eintrag : w.Liste) KELVORA_PRUEFE(liesDatei(eintrag, "files", neu.emplace_back()));
  dateien = std::move(neu);
  return ok();
}

Status liesManifest(const json::Wert& w, Zielsystem system, Manifest& m) {
  KELVORA_PRUEFE(liesKopf(w, m));
  KELVORA_PRUEFE(json::lies(w, "release", m.Release));
  KELVORA_PRUEFE(json::lies(w, "created", m.Created));
  KELVORA_PRUEFE(json::lies(w, "client", m.Client));
  KELVORA_PRUEFE(json::lies(w, "notes", m.Notes));
  // A repeated "zip" object fills in the same entry, member by member; a
  // repeated "files" list replaces the earlier one.
  KELVORA_PRUEFE(
      json::jedesFeld(w, "zip", [&](const json::Wert& zip) { return liesDatei(zip, "zip", m.Zip); }));
  KELVORA_PRUEFE(json::jedesFeld(w, "files", [&](const json::Wert& d) { return liesDateien(d, m.Files); }));
  const std::string_view schluessel = PatcherSchluessel(system);
  // A reference to this system's slot. A null value drops an offer made by an earlier key of the
  // same name; an object either fills in the existing entry or creates one.
  std::optional<PatcherDatei>& angebot = m.Angebot(system);
  return json::jedesFeld(w, schluessel, [&](const json::Wert& patcher) -> Status {
    if (patcher.IstNull()) {
      angebot.reset();
      return ok();
    }
    if (!angebot) angebot.emplace();
    return liesPatcherDatei(patcher, schluessel, *angebot);
  });
}

// ---- Validation ---------------------------------------------------------------

bool istGroesse(std::int64_t size, std::int64_t maximum) { return size >= 1 && size <= maximum; }

// A comma-separated list of the allowed names, for the error text.
std::string erlaubteListe() {
  std::string liste;
  for (std::string_view name : ErlaubteDateien) {
    if (!liste.empty()) liste += ", ";
    liste += name;
  }
  return liste;
}

Status pruefe(const PatcherDatei& p, Zielsystem system) {
  if (!istVersion(p.Version)) return fehler("Manifest: ungültige Patcher-Version %q", p.Version);
  // The name must match exactly. For example, version "1.2.3" on Linux requires
  // "Kelvora-Patcher-1.2.3-linux-x86_64".
  if (const std::string name = PatcherName(p.Version, system); p.Name != name) {
    return fehler("Manifest: Patcher-Datei %q muss %s heißen", p.Name, name);
  }
  if (!istHex64(p.SHA256)) return Fehler::neu("Manifest: Prüfsumme des Patchers ist kein SHA-256");
  if (!istGroesse(p.Size, MaxPatcherBytes)) return fehler("Manifest: ungültige Patcher-Größe %d", p.Size);
  return PruefeNeuigkeiten(p.Notes, "Patcher-Hinweise");
}

Status pruefeDateien(const std::vector<kern::Datei>& dateien) {
  if (dateien.empty()) return Fehler::neu("Manifest: keine Dateien angegeben");
  // The name is checked first, then duplicates, then the hash, then the size. That order decides
  // which error an entry reports.
  for (auto it = dateien.begin(); it != dateien.end(); ++it) {
    if (!istErlaubt(it->Name)) {
      return fehler("Manifest: Datei %q ist nicht erlaubt (erlaubt: %s)", it->Name, erlaubteListe());
    }
    // Searches only the entries before `it`, so the second occurrence of a name is the one
    // reported.
    if (std::find_if(dateien.begin(), it, [&](const kern::Datei& d) { return d.Name == it->Name; }) != it) {
      return fehler("Manifest: Datei %q doppelt", it->Name);
    }
    if (!istHex64(it->SHA256)) return fehler("Manifest: Prüfsumme von %s ist kein SHA-256", it->Name);
    if (!istGroesse(it->Size, MaxDateiBytes))
      return fehler("Manifest: ungültige Größe %d für %s", it->Size, it->Name);
  }
  return ok();
}

// The checks run from the schema down to the notes, and the first failure is returned. The patcher
// offer is not checked here; ParseManifestFuer checks it through liesPatcher.
Status pruefe(const Manifest& m) {
  if (m.Schema != Schema) return schemaFehler(m.Schema);
  if (!istRelease(m.Release)) return fehler("Manifest: ungültige Release-Kennung %q", m.Release);
  KELVORA_PRUEFE(PruefeErstellungsdatum(m.Created));
  if (m.Client != UnterstuetzterClient) {
    return fehler("Manifest: Client %q wird nicht unterstützt (nur %s)", m.Client, UnterstuetzterClient);
  }
  if (!istVersion(m.MinPatcher)) return fehler("Manifest: ungültige Mindestversion %q", m.MinPatcher);
  if (!istZipName(m.Zip.Name)) return fehler("Manifest: ungültiger ZIP-Name %q", m.Zip.Name);
  if (!istHex64(m.Zip.SHA256)) {
    return Fehler::neu("Manifest: ZIP-Prüfsumme ist kein SHA-256 (64 Kleinbuchstaben-Hexziffern)");
  }
  if (!istGroesse(m.Zip.Size, MaxZipBytes)) return fehler("Manifest: ungültige ZIP-Größe %d", m.Zip.Size);
  KELVORA_PRUEFE(pruefeDateien(m.Files));
  return PruefeNeuigkeiten(m.Notes, "Hinweise");
}

}  // namespace

Status PruefeErstellungsdatum(std::string_view created) {
  if (!istRfc3339(created)) return fehler("Manifest: ungültiges Erstellungsdatum %q", created);
  return ok();
}

namespace {

// Reads and validates only `system`'s offer; absent means no offer.
Resultat<std::optional<PatcherDatei>> liesPatcher(std::string_view daten, Zielsystem system) {
  const std::string_view schluessel = PatcherSchluessel(system);
  // The entry is read while the tree is alive rather than copied out of it.
  std::optional<PatcherDatei> p;
  bool unlesbar = false;
  KELVORA_PRUEFE(dekodiere(daten, [&](const json::Wert& w) -> Status {
    KELVORA_PRUEFE(json::erwarteObjekt(w, "manifest"));
    // A present entry always yields an offer, even a malformed one. Its flaw is noted in
    // `unlesbar` instead of being returned, so the specific message below is used rather than
    // dekodiere's JSON wording.
    if (const json::Wert* roh = json::feld(w, schluessel)) {
      p.emplace();
      unlesbar = roh->Art != json::Wert::Art::Objekt || !liesPatcherDatei(*roh, schluessel, *p);
    }
    return ok();
  }));
  // A missing key means no offer, and that is not an error.
  if (!p) return p;
  if (unlesbar)
    return fehler("Manifest: Eintrag %s ist kein Objekt mit version, name, sha256 und size", schluessel);
  KELVORA_PRUEFE(pruefe(*p, system));
  return p;
}

}  // namespace

// ---- Patterns -----------------------------------------------------------------

bool istVersion(std::string_view s) {
  const auto erster = s.find('.');
  if (erster == std::string_view::npos) return false;
  const auto zweiter = s.find('.', erster + 1);
  if (zweiter == std::string_view::npos) return false;
  return istVersionsteil(s.substr(0, erster)) &&
         istVersionsteil(s.substr(erster + 1, zweiter - erster - 1)) &&
         istVersionsteil(s.substr(zweiter + 1));
}

bool istRelease(std::string_view s) {
  // 1 to 64 ASCII characters, starting with a letter or digit, followed by letters, digits, '.',
  // '_' or '-'.
  if (s.empty() || s.size() > 64 || !istAlnum(s[0])) return false;
  for (char c : s) {
    if (!istAlnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

bool istZipName(std::string_view s) {
  constexpr std::string_view endung = ".zip";
  // The part before ".zip" must itself pass istRelease. For example, "r1.zip" passes, while ".zip"
  // alone fails the length check.
  return s.size() > endung.size() && s.ends_with(endung) && istRelease(s.substr(0, s.size() - endung.size()));
}

bool istHex64(std::string_view s) { return istNurHex(s, 64); }
bool istSchluesselID(std::string_view s) { return istNurHex(s, 16); }

bool istErlaubt(std::string_view name) {
  return std::find(ErlaubteDateien.begin(), ErlaubteDateien.end(), name) != ErlaubteDateien.end();
}

// ---- Versions -----------------------------------------------------------------

std::string_view PatcherSchluessel(Zielsystem system) {
  // Every system other than Linux reads the "patcher" key.
  return system == Zielsystem::Linux ? "patcher_linux" : "patcher";
}

std::string PatcherName(std::string_view version, Zielsystem system) {
  return "Kelvora-Patcher-" + std::string(version) + (system == Zielsystem::Linux ? "-linux-x86_64" : ".exe");
}

// Compares the parts as numbers, one after the other, so "1.10.0" is newer than "1.9.0", unlike a
// text comparison. An invalid version is an error, not a result.
Resultat<int> VergleicheVersion(std::string_view a, std::string_view b) {
  const auto x = KELVORA_TRY(teileVersion(a));
  const auto y = KELVORA_TRY(teileVersion(b));
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

bool IstNeuer(const std::optional<PatcherDatei>& p, std::string_view eigene) {
  if (!p) return false;
  auto vergleich = VergleicheVersion(p->Version, eigene);
  // Only a strictly newer version counts; an unparsable version counts as not newer.
  return vergleich && *vergleich == 1;
}

Fehler zuAltFehler(ZuAltFehler z) {
  std::string text = format(
      "%v: dieser Patcher hat Version %s, das Manifest verlangt mindestens %s; bitte den neuen Patcher "
      "von " KELVORA_WEBDOMAIN_TEXT " laden",
      ErrPatcherZuAlt, z.Eigene, z.Mindest);
  // The ZuAltFehler data is attached to the error, with ErrPatcherZuAlt as its cause, so that
  // finde<ZuAltFehler> can find it again, as PatcherAngebot and ParseManifestFuer do.
  return Fehler::mitDaten(std::move(text), std::move(z), Fehler(ErrPatcherZuAlt));
}

std::optional<PatcherDatei> PatcherAngebot(const Fehler& err) {
  const ZuAltFehler* z = finde<ZuAltFehler>(err);
  // An offer is passed on only when it is newer than this build's own PatcherVersion.
  if (z == nullptr || !IstNeuer(z->Angebot, PatcherVersion)) return std::nullopt;
  return z->Angebot;
}

// ---- Manifest -----------------------------------------------------------------

const std::optional<PatcherDatei>& Manifest::Angebot(Zielsystem system) const {
  return system == Zielsystem::Linux ? PatcherLinux : Patcher;
}

std::optional<PatcherDatei>& Manifest::Angebot(Zielsystem system) {
  return system == Zielsystem::Linux ? PatcherLinux : Patcher;
}

Status Manifest::PruefeMindestversion(std::string_view eigene) const {
  const int vergleich = KELVORA_TRY(VergleicheVersion(eigene, MinPatcher));
  // The offer and the "created" text start out empty here; ParseManifestFuer fills them in.
  if (vergleich < 0) return zuAltFehler(ZuAltFehler{std::string(eigene), MinPatcher, std::nullopt, ""});
  return ok();
}

std::pair<kern::Datei, bool> Manifest::Datei(std::string_view name) const {
  // The first entry with this name wins. A missing name gives a default Datei and false.
  for (const kern::Datei& d : Files) {
    if (d.Name == name) return {d, true};
  }
  return {kern::Datei{}, false};
}

Resultat<Manifest> ParseManifest(std::string_view daten) { return ParseManifestFuer(daten, PatcherVersion); }

// Two phases: a patcher that is too old learns so before the rest of the
// document is judged, and is told about the newer patcher on offer.
Resultat<Manifest> ParseManifestFuer(std::string_view daten, std::string_view eigene, Zielsystem system) {
  // The size is checked before any parsing.
  if (daten.size() > static_cast<std::size_t>(MaxManifestBytes)) {
    return fehler("Manifest ist größer als %d Bytes", MaxManifestBytes);
  }
  Manifest kopf;
  KELVORA_PRUEFE(dekodiere(daten, [&](const json::Wert& w) { return liesKopf(w, kopf); }));
  if (kopf.Schema != Schema) return schemaFehler(kopf.Schema);
  // The minimum version is checked for shape first, so a malformed value gets its own message
  // instead of VergleicheVersion's.
  if (!istVersion(kopf.MinPatcher)) return fehler("Manifest: ungültige Mindestversion %q", kopf.MinPatcher);
  if (auto mindest = kopf.PruefeMindestversion(eigene); !mindest) {
    const ZuAltFehler* zuAlt = finde<ZuAltFehler>(mindest.error());
    if (zuAlt == nullptr) return mindest.error();
    ZuAltFehler mitAngebot = *zuAlt;
    // If the offer cannot be read, the too-old error is still returned, just without an offer.
    if (auto angebot = liesPatcher(daten, system)) mitAngebot.Angebot = *angebot;
    mitAngebot.Erstellt = liesErstellt(daten);
    return zuAltFehler(std::move(mitAngebot));
  }

  Manifest m;
  // The full read decodes the same text a second time.
  KELVORA_PRUEFE(dekodiere(daten, [&](const json::Wert& w) { return liesManifest(w, system, m); }));
  KELVORA_PRUEFE(pruefe(m));
  // Replaces the entry that liesManifest filled with one read and validated on its own; an invalid
  // offer fails the whole parse.
  m.Angebot(system) = KELVORA_TRY(liesPatcher(daten, system));
  return m;
}

// ---- JSON writing ---------------------------------------------------------------

void schreibeJson(json::Schreiber& s, const kern::Datei& d) {
  s.objektAnfang().schluessel("name").text(d.Name).schluessel("sha256").text(d.SHA256);
  s.schluessel("size").zahl(d.Size).objektEnde();
}

void schreibeJson(json::Schreiber& s, const PatcherDatei& p) {
  s.objektAnfang().schluessel("version").text(p.Version).schluessel("name").text(p.Name);
  s.schluessel("sha256").text(p.SHA256).schluessel("size").zahl(p.Size);
  // Empty notes are left out, as they are at the manifest level below.
  if (!p.Notes.empty()) s.schluessel("notes").text(p.Notes);
  s.objektEnde();
}

void schreibeJson(json::Schreiber& s, const Manifest& m) {
  s.objektAnfang().schluessel("schema").zahl(m.Schema).schluessel("release").text(m.Release);
  s.schluessel("created").text(m.Created).schluessel("client").text(m.Client);
  s.schluessel("min_patcher").text(m.MinPatcher).schluessel("zip");
  schreibeJson(s, m.Zip);
  s.schluessel("files").listeAnfang();
  for (const kern::Datei& d : m.Files) schreibeJson(s, d);
  s.listeEnde();
  // Windows comes before Linux, and each key is written only when its offer exists.
  for (Zielsystem system : {Zielsystem::Windows, Zielsystem::Linux}) {
    if (const std::optional<PatcherDatei>& angebot = m.Angebot(system)) {
      s.schluessel(PatcherSchluessel(system));
      schreibeJson(s, *angebot);
    }
  }
  if (!m.Notes.empty()) s.schluessel("notes").text(m.Notes);
  s.objektEnde();
}

}  // namespace kelvora::kern
