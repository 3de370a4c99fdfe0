// A Windows program's machine, version record, record of address and keys,
// and whether it is signed, read from the PE file: the COFF header names the
// machine; the resource tree's RT_VERSION entry holds VS_VERSIONINFO, whose
// string table names the version; the section .kelvora holds the note with
// the record (cmake/baukonstanten.cpp.in); the certificate table holds the
// Authenticode signature.
#include "windows_programm.hpp"

#include <cstdio>
#include <optional>
#include <vector>

#include "authenticode.hpp"
#include "notiz.hpp"
#include "programmdatei.hpp"

namespace kelvora::release {

namespace {

constexpr std::uint32_t RtVersion = 16;
constexpr std::size_t RessourcenVerzeichnis = 2;
constexpr std::size_t ZertifikatVerzeichnis = 4;
// Generous bounds for the pieces read whole: the resource tree with the
// icons, and one version record.
constexpr std::uint64_t MaxRessourcen = 64 << 20;
constexpr std::uint64_t MaxVersionsangabe = 64 << 10;
// The record's section, and the certificate table with a signature's chain
// and time stamp.
constexpr std::string_view EintragsAbschnitt = ".kelvora";
constexpr std::uint64_t MaxEintrag = 64 << 10;
constexpr std::uint64_t MaxZertifikate = 4 << 20;

struct Abschnitt {
  std::string Name;
  std::uint32_t Adresse, Groesse, Dateistelle, Dateigroesse;
};

struct PeKopf {
  std::uint64_t Maschine = 0;
  std::vector<Abschnitt> Abschnitte;
  std::uint32_t RessourcenAdresse = 0, RessourcenGroesse = 0;
  // The certificate table's directory entry holds a file position, not an image address.
  std::uint32_t ZertifikatStelle = 0, ZertifikatGroesse = 0;
};

// The machine as the COFF header names it, for messages.
std::string maschine(std::uint64_t nummer) {
  struct Name {
    std::uint64_t Nummer;
    std::string_view Text;
  };
  constexpr Name namen[] = {
      {0x14c, "i386"}, {0x1c4, "ARM"}, {0x8664, "x86-64"}, {0xaa64, "ARM64"}, {0x5064, "RISC-V"}};
  for (const Name& n : namen) {
    if (n.Nummer == nummer) return std::string(n.Text);
  }
  char text[32];
  std::snprintf(text, sizeof text, "Maschine 0x%04llX", static_cast<unsigned long long>(nummer));
  return text;
}

std::optional<PeKopf> liesKopf(Programmdatei& datei) {
  const std::uint64_t pe = zahl(datei.lies(0, 64).value_or(""), 0x3c, 4);
  const std::string coff = datei.lies(pe, 24).value_or("");
  if (coff.size() != 24 || coff.compare(0, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
  const auto anzahl = static_cast<std::size_t>(zahl(coff, 6, 2));
  const auto optionalGroesse = static_cast<std::size_t>(zahl(coff, 20, 2));
  const std::string optional = datei.lies(pe + 24, optionalGroesse).value_or("");
  std::size_t verzeichnisse = 0;
  std::uint64_t anzahlVerzeichnisse = 0;
  switch (zahl(optional, 0, 2)) {
    case 0x10b:
      verzeichnisse = 96, anzahlVerzeichnisse = zahl(optional, 92, 4);
      break;
    case 0x20b:
      verzeichnisse = 112, anzahlVerzeichnisse = zahl(optional, 108, 4);
      break;
    default:
      return std::nullopt;
  }
  PeKopf kopf;
  kopf.Maschine = zahl(coff, 4, 2);
  const auto verzeichnis = [&](std::size_t i, std::size_t feld) -> std::uint32_t {
    if (i >= anzahlVerzeichnisse) return 0;
    return static_cast<std::uint32_t>(zahl(optional, verzeichnisse + 8 * i + feld, 4));
  };
  kopf.RessourcenAdresse = verzeichnis(RessourcenVerzeichnis, 0);
  kopf.RessourcenGroesse = verzeichnis(RessourcenVerzeichnis, 4);
  kopf.ZertifikatStelle = verzeichnis(ZertifikatVerzeichnis, 0);
  kopf.ZertifikatGroesse = verzeichnis(ZertifikatVerzeichnis, 4);
  const std::string tabelle = datei.lies(pe + 24 + optionalGroesse, 40 * anzahl).value_or("");
  for (std::size_t i = 0; i * 40 < tabelle.size(); ++i) {
    const std::size_t a = 40 * i;
    const std::string name = tabelle.substr(a, 8);
    kopf.Abschnitte.push_back({name.substr(0, name.find('\0')),
                               static_cast<std::uint32_t>(zahl(tabelle, a + 12, 4)),
                               static_cast<std::uint32_t>(zahl(tabelle, a + 8, 4)),
                               static_cast<std::uint32_t>(zahl(tabelle, a + 20, 4)),
                               static_cast<std::uint32_t>(zahl(tabelle, a + 16, 4))});
  }
  return kopf;
}

// The bytes at image address `adresse`, when they lie in one section's data in the file.
std::optional<std::string> liesBereich(Programmdatei& datei, const PeKopf& kopf, std::uint32_t adresse,
                                       std::uint64_t groesse) {
  for (const Abschnitt& a : kopf.Abschnitte) {
    if (adresse < a.Adresse || adresse - a.Adresse >= a.Dateigroesse) continue;
    if (groesse > a.Dateigroesse - (adresse - a.Adresse)) return std::nullopt;
    auto daten = datei.lies(std::uint64_t{a.Dateistelle} + (adresse - a.Adresse), groesse);
    if (!daten) return std::nullopt;
    return std::move(*daten);
  }
  return std::nullopt;
}

// The entry of a resource directory at `stelle` with `id`, or its first
// entry when `id` is absent; its target's offset and whether that is a directory.
std::optional<std::pair<std::uint32_t, bool>> eintrag(const std::string& baum, std::size_t stelle,
                                                      std::optional<std::uint32_t> id) {
  const std::size_t benannt = zahl(baum, stelle + 12, 2);
  const std::size_t gezaehlt = zahl(baum, stelle + 14, 2);
  for (std::size_t i = 0; i < benannt + gezaehlt; ++i) {
    const std::size_t e = stelle + 16 + 8 * i;
    if (e + 8 > baum.size()) return std::nullopt;
    if (id && (i < benannt || zahl(baum, e, 4) != *id)) continue;
    const auto ziel = static_cast<std::uint32_t>(zahl(baum, e + 4, 4));
    return std::pair{ziel & 0x7fffffffu, (ziel & 0x80000000u) != 0};
  }
  return std::nullopt;
}

// A UTF-16LE text up to its terminating zero or `ende`, as UTF-8.
std::string utf8(const std::string& d, std::size_t stelle, std::size_t ende) {
  std::string aus;
  for (std::size_t i = stelle; i + 1 < ende; i += 2) {
    const auto z = static_cast<std::uint32_t>(zahl(d, i, 2));
    if (z == 0) break;
    if (z < 0x80) {
      aus += static_cast<char>(z);
    } else if (z < 0x800) {
      aus += static_cast<char>(0xc0 | (z >> 6));
      aus += static_cast<char>(0x80 | (z & 0x3f));
    } else {
      // Surrogates come out as they are; a version never holds them.
      aus += static_cast<char>(0xe0 | (z >> 12));
      aus += static_cast<char>(0x80 | ((z >> 6) & 0x3f));
      aus += static_cast<char>(0x80 | (z & 0x3f));
    }
  }
  return aus;
}

// One block of a VS_VERSIONINFO tree: wLength, wValueLength, wType, the key,
// the value and the children, each aligned to four bytes.
struct Block {
  std::string Schluessel;
  std::size_t Wert, Ende, Kinder;
};

std::optional<Block> block(const std::string& d, std::size_t stelle, std::size_t grenze) {
  const std::size_t laenge = zahl(d, stelle, 2);
  if (laenge < 6 || stelle + laenge > grenze) return std::nullopt;
  const std::size_t ende = stelle + laenge;
  Block b{utf8(d, stelle + 6, ende), 0, ende, 0};
  b.Wert = auf4(stelle + 6 + 2 * (b.Schluessel.size() + 1));
  const std::size_t wertLaenge = zahl(d, stelle + 2, 2) * (zahl(d, stelle + 4, 2) == 1 ? 2 : 1);
  b.Kinder = auf4(b.Wert + wertLaenge);
  return b;
}

// The blocks from `stelle` to `ende`, one after the other.
std::vector<Block> bloecke(const std::string& d, std::size_t stelle, std::size_t ende) {
  std::vector<Block> alle;
  for (std::optional<Block> b; (b = block(d, stelle, ende)); stelle = auf4(b->Ende)) alle.push_back(*b);
  return alle;
}

// ProductVersion (else FileVersion) from the string tables of a VS_VERSIONINFO.
std::optional<std::string> versionAus(const std::string& d) {
  const std::optional<Block> wurzel = block(d, 0, d.size());
  if (!wurzel || wurzel->Schluessel != "VS_VERSION_INFO") return std::nullopt;
  std::optional<std::string> produkt, datei;
  for (const Block& info : bloecke(d, wurzel->Kinder, wurzel->Ende)) {
    if (info.Schluessel != "StringFileInfo") continue;
    for (const Block& tabelle : bloecke(d, info.Kinder, info.Ende)) {
      for (const Block& text : bloecke(d, tabelle.Kinder, tabelle.Ende)) {
        if (text.Schluessel == "ProductVersion") produkt = utf8(d, text.Wert, text.Ende);
        if (text.Schluessel == "FileVersion") datei = utf8(d, text.Wert, text.Ende);
      }
    }
  }
  return produkt ? produkt : datei;
}

std::optional<std::string> version(Programmdatei& datei, const PeKopf& kopf) {
  if (kopf.RessourcenGroesse == 0 || kopf.RessourcenGroesse > MaxRessourcen) return std::nullopt;
  const std::optional<std::string> baum =
      liesBereich(datei, kopf, kopf.RessourcenAdresse, kopf.RessourcenGroesse);
  if (!baum) return std::nullopt;
  // Type, name, language: the first of each below RT_VERSION.
  std::optional<std::pair<std::uint32_t, bool>> e = eintrag(*baum, 0, RtVersion);
  for (int ebene = 0; ebene < 2 && e && e->second; ++ebene) e = eintrag(*baum, e->first, std::nullopt);
  if (!e || e->second) return std::nullopt;
  const auto adresse = static_cast<std::uint32_t>(zahl(*baum, e->first, 4));
  const std::uint64_t groesse = zahl(*baum, e->first + 4, 4);
  if (groesse > MaxVersionsangabe) return std::nullopt;
  const std::optional<std::string> angabe = liesBereich(datei, kopf, adresse, groesse);
  return angabe ? versionAus(*angabe) : std::nullopt;
}

// The record in the section the build puts it in.
std::optional<Patchereintrag> eintrag(Programmdatei& datei, const PeKopf& kopf) {
  for (const Abschnitt& a : kopf.Abschnitte) {
    if (a.Name != EintragsAbschnitt) continue;
    // The file holds the section padded; its image size is what the build wrote.
    const std::uint64_t groesse = a.Groesse != 0 && a.Groesse < a.Dateigroesse ? a.Groesse : a.Dateigroesse;
    if (groesse > MaxEintrag) return std::nullopt;
    const auto notizen = datei.lies(a.Dateistelle, groesse);
    if (!notizen) return std::nullopt;
    const std::optional<std::string> text = findeNotiz(*notizen, false, EintragsnotizTyp);
    return text ? leseEintrag(*text) : std::nullopt;
  }
  return std::nullopt;
}

// Whether the certificate table holds a signature; an entry that points at
// nothing, or at bytes that are none, is no signature.
bool signiert(Programmdatei& datei, const PeKopf& kopf) {
  if (kopf.ZertifikatStelle == 0 || kopf.ZertifikatGroesse == 0 || kopf.ZertifikatGroesse > MaxZertifikate)
    return false;
  const auto tabelle = datei.lies(kopf.ZertifikatStelle, kopf.ZertifikatGroesse);
  return tabelle && traegtSignedData(*tabelle);
}

}  // namespace

kern::Resultat<Programmangaben> liesWindowsProgramm(Programmdatei& datei) {
  Programmangaben p;
  p.Art = Programmart::Windows;
  const std::optional<PeKopf> kopf = liesKopf(datei);
  if (!kopf) return p;
  p.Maschine = maschine(kopf->Maschine);
  p.Signiert = signiert(datei, *kopf);
  p.Version = version(datei, *kopf);
  p.Eintrag = eintrag(datei, *kopf);
  return p;
}

}  // namespace kelvora::release
