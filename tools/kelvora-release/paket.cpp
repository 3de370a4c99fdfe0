// "paket": a complete, signed release folder from the client files.
#include "paket.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "aufruf.hpp"
#include "ausgabedatei.hpp"
#include "authenticode.hpp"
#include "fremde_dateien.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/neuigkeiten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/hash_datei.hpp"
#include "lesen.hpp"
#include "manifest_text.hpp"
#include "patcher_version.hpp"
#include "privatschluessel.hpp"
#include "veroeffentlichen.hpp"
#include "zip_paket.hpp"

namespace kelvora::release {

namespace {

namespace fs = std::filesystem;
using kern::fehler;
using kern::Resultat;
using kern::Status;

constexpr std::string_view StandardMindest = "1.0.0";
// The manifest's rule allows at most this many characters before ".zip".
constexpr std::size_t MaxZipStamm = 64;
// Stands for a hash not yet computed while the names and sizes are judged.
const std::string VorlaeufigerHash(64, '0');

// The options that offer a patcher, a pair for each system, and the kind of
// program that system runs.
struct Angebotsoptionen {
  kern::Zielsystem System;
  std::string_view Datei;
  std::string_view Version;
  Programmart Art;
  std::string_view Systemname;
};
constexpr Angebotsoptionen JeSystem[] = {
    {kern::Zielsystem::Windows, "patcher", "patcher-version", Programmart::Windows, "Windows"},
    {kern::Zielsystem::Linux, "patcher-linux", "patcher-linux-version", Programmart::Linux, "Linux"},
};

// An offered patcher: the options it was given with, and the file.
struct Patcherquelle {
  const Angebotsoptionen* Optionen;
  std::string Pfad;
};

struct Auftrag {
  std::string Privat;
  std::string Ausgabe;
  std::vector<std::string> Dateien;
  std::vector<Patcherquelle> Patcher;
};

// An offer below the manifest's own minimum is one its players cannot use:
// every patcher that loads it is still too old for the manifest. Judged with
// the options, before any file is read; versions that do not read are left to
// the manifest's own check.
Status pruefeMindestGegenAngebot(const std::string& mindest, const Angebotsoptionen& o,
                                 const std::string& version) {
  const Resultat<int> vergleich = kern::VergleicheVersion(mindest, version);
  if (version.empty() || !vergleich || *vergleich <= 0) return kern::ok();
  return fehler(
      "--mindest %s liegt über --%s %s: wer den angebotenen Patcher lädt, ist für dieses Manifest immer "
      "noch zu alt",
      mindest, o.Version, version);
}

Resultat<std::int64_t> groesse(const std::string& pfad) {
  struct stat info {};
  if (stat(pfad.c_str(), &info) != 0) return lesefehler("Datei", pfad, kern::ausSystemaufruf("stat", pfad));
  if (!S_ISREG(info.st_mode)) return fehler("Datei %s ist keine gewöhnliche Datei", pfad);
  return static_cast<std::int64_t>(info.st_size);
}

// The ZIP is named after its content: a repacked release never reuses a name
// under which a cache may still hold other bytes. The release part is cut
// short where the whole name would break the manifest's rule.
std::string zipName(std::string_view release, std::string_view sha256) {
  const std::string kennung = "-" + std::string(sha256.substr(0, 8));
  const std::string_view anfang = "kelvora-";
  const std::size_t platz = MaxZipStamm - anfang.size() - kennung.size();
  return std::string(anfang) + std::string(release.substr(0, platz)) + kennung + ".zip";
}

Status uebernimmHash(const std::string& pfad, std::string& sha256, std::int64_t& size) {
  kern::Hash hash = KELVORA_TRY(kern::HashDatei(pfad));
  sha256 = hash.SHA256;
  size = hash.Bytes;
  return kern::ok();
}

// The players' notes from the file `pfad`, as a text editor leaves them: the
// line ends of any system become line feeds, and those at the end go; the
// patchers' rules then judge the text in the manifest.
Resultat<std::string> neuigkeiten(const std::string& pfad) {
  // Room for the longest notes in four-byte characters, and their line ends.
  const std::size_t hoechstens = static_cast<std::size_t>(kern::MaxNeuigkeitenZeichen) * 8;
  const std::string roh = KELVORA_TRY(leseGanz(pfad, hoechstens));
  std::string text;
  for (std::size_t i = 0; i < roh.size(); ++i) {
    if (roh[i] == '\r') {
      text += '\n';
      if (i + 1 < roh.size() && roh[i + 1] == '\n') ++i;
    } else {
      text += roh[i];
    }
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Reads the options into a manifest whose hashes are still placeholders and
// whose sizes come from the file system, so that every name, version and
// size is judged before anything is written.
Resultat<kern::Manifest> entwurf(const Aufruf& aufruf, Auftrag& auftrag) {
  kern::Manifest m;
  m.Schema = kern::Schema;
  m.Release = KELVORA_TRY(aufruf.pflicht("release"));
  m.Created = kern::jetztRfc3339();
  m.Client = "zan5";
  m.MinPatcher = aufruf.hat("mindest") ? aufruf.wahlweise("mindest") : std::string(StandardMindest);
  m.Zip = {zipName(m.Release, VorlaeufigerHash), VorlaeufigerHash, 1};
  if (aufruf.Argumente.empty()) return fehler("%s fehlt", "CLIENTDATEI");
  for (const Angebotsoptionen& o : JeSystem) {
    if (aufruf.hat(o.Datei) != aufruf.hat(o.Version)) {
      return fehler("die Optionen --%s und --%s gehören zusammen", o.Datei, o.Version);
    }
    KELVORA_PRUEFE(pruefeMindestGegenAngebot(m.MinPatcher, o, aufruf.wahlweise(o.Version)));
  }
  for (const std::string& pfad : aufruf.Argumente) {
    std::int64_t size = KELVORA_TRY(groesse(pfad));
    m.Files.push_back({fs::path(pfad).filename().string(), VorlaeufigerHash, size});
    auftrag.Dateien.push_back(pfad);
  }
  for (const Angebotsoptionen& o : JeSystem) {
    if (!aufruf.hat(o.Datei)) continue;
    const std::string pfad = aufruf.wahlweise(o.Datei);
    const std::string version = aufruf.wahlweise(o.Version);
    const std::int64_t size = KELVORA_TRY(groesse(pfad));
    m.Angebot(o.System) =
        kern::PatcherDatei{version, kern::PatcherName(version, o.System), VorlaeufigerHash, size, ""};
    if (aufruf.hat("patcher-hinweise")) {
      m.Angebot(o.System)->Notes = KELVORA_TRY(neuigkeiten(aufruf.wahlweise("patcher-hinweise")));
    }
    auftrag.Patcher.push_back({&o, pfad});
  }
  if (aufruf.hat("patcher-hinweise") && auftrag.Patcher.empty()) {
    return fehler("--patcher-hinweise braucht ein Patcher-Angebot (--patcher oder --patcher-linux)");
  }
  if (aufruf.hat("hinweise")) m.Notes = KELVORA_TRY(neuigkeiten(aufruf.wahlweise("hinweise")));
  KELVORA_PRUEFE(pruefeWiePatcher(manifestText(m)));
  return m;
}

// A Windows program without a signature is worth a warning, since it can
// only be signed before it is packed; so is one whose signature osslsigncode,
// where it is installed, does not confirm: Windows treats that as no
// signature.
void warneZurSignatur(const Aufruf& aufruf, const Programmangaben& p, const std::string& pfad) {
  if (!p.Signiert) {
    if (aufruf.hat("unsigniert")) return;
    std::cerr << kern::format(
                     "kelvora-release paket: Warnung: %s trägt keine Authenticode-Signatur; Windows warnt "
                     "Spieler, die es laden, vor einem unbekannten Herausgeber. Signiert wird vor dem Packen "
                     "(scripts/windows-release mit Zertifikat): eine spätere Signatur änderte die Datei, und "
                     "ihre SHA-256 passte nicht mehr zum Manifest. Mit --unsigniert, wenn es so gewollt ist",
                     pfad)
              << '\n';
    return;
  }
  const std::optional<Status> bestaetigt = bestaetigeSignatur(pfad, aufruf.wahlweise("signatur-ca"));
  if (!bestaetigt || *bestaetigt) return;
  std::cerr
      << kern::format(
             "kelvora-release paket: Warnung: die Authenticode-Signatur von %s ist nicht bestätigt: %v; "
             "Windows behandelt die Datei dann wie eine unsignierte. Eine Wurzel, die dieser Rechner "
             "nicht kennt, nennt --signatur-ca",
             pfad, bestaetigt->error())
      << '\n';
}

// A program for the other system or another machine would reach players who
// cannot start it: their self-update would download it, fail its probe and
// put the old patcher back, and the offer would stand for good. One that does
// not trust the key the release is signed with refuses every manifest after
// its self-update.
Status pruefeAngebot(const Aufruf& aufruf, const Patcherquelle& q, const std::string& version,
                     const std::string& schluesselID) {
  const std::string& pfad = q.Pfad;
  const std::string was = kern::format("--%s %s", q.Optionen->Datei, pfad);
  const Programmangaben p = KELVORA_TRY(LiesProgrammangaben(pfad));
  KELVORA_PRUEFE(PruefePlattform(p, q.Optionen->Art, was));
  const bool ohneEintrag = aufruf.hat("ohne-versionseintrag");
  KELVORA_PRUEFE(PruefeEigeneVersion(p, {pfad, version, q.Optionen->Version}, ohneEintrag));
  if (p.Eintrag) {
    KELVORA_PRUEFE(PruefeVertrauen(*p.Eintrag, pfad, schluesselID));
  } else if (!ohneEintrag) {
    return fehler(
        "%s trägt keinen Eintrag von Manifest-Adresse und Schlüsseln in sich, daher ist nicht zu prüfen, "
        "ob es der Schlüssel-ID %s vertraut; ein so gebauter Patcher nur mit --ohne-versionseintrag",
        pfad, schluesselID);
  }
  if (p.Art == Programmart::Windows) warneZurSignatur(aufruf, p, pfad);
  return kern::ok();
}

// The folder is uploaded as it is: what an earlier run left there would go up
// with the release, an older patcher among it.
void nenneFremde(const std::string& ordner, const std::vector<std::string>& eigene) {
  const Resultat<std::vector<std::string>> fremde = fremdeEintraege(ordner, eigene);
  if (!fremde) {
    std::cerr << kern::format("kelvora-release paket: Hinweis: %s nicht gelesen: %v", ordner, fremde.error())
              << '\n';
    return;
  }
  for (const std::string& name : *fremde) {
    std::cerr << kern::format(
                     "kelvora-release paket: Hinweis: %s liegt im Ausgabeordner, gehört aber nicht zu dieser "
                     "Release (von früher); beim Hochladen des Ordners ginge es mit",
                     (fs::path(ordner) / name).string())
              << '\n';
  }
}

}  // namespace

Status befehlPaket(Argumente args, std::ostream& aus) {
  Aufruf aufruf = KELVORA_TRY(
      leseAufruf(args,
                 {"privat", "release", "ausgabe", "mindest", "patcher", "patcher-version", "patcher-linux",
                  "patcher-linux-version", "signatur-ca", "hinweise", "patcher-hinweise"},
                 {"unsigniert", "ohne-versionseintrag"}));
  Auftrag auftrag;
  auftrag.Privat = KELVORA_TRY(aufruf.pflicht("privat"));
  auftrag.Ausgabe = KELVORA_TRY(aufruf.pflicht("ausgabe"));
  kern::Manifest m = KELVORA_TRY(entwurf(aufruf, auftrag));
  Privatschluessel schluessel = KELVORA_TRY(Privatschluessel::lies(auftrag.Privat));
  const std::string schluesselID = kern::SchluesselID(schluessel.oeffentlich());
  for (const Patcherquelle& q : auftrag.Patcher) {
    KELVORA_PRUEFE(pruefeAngebot(aufruf, q, m.Angebot(q.Optionen->System)->Version, schluesselID));
  }

  std::error_code ec;
  fs::create_directories(auftrag.Ausgabe, ec);
  if (ec) return fehler("Ausgabeordner %s kann nicht angelegt werden: %s", auftrag.Ausgabe, ec.message());
  const fs::path ordner(auftrag.Ausgabe);

  // Every output is finished under a temporary name first; only when all of
  // them are complete do they take their names.
  std::vector<ZipEintrag> eintraege;
  for (std::size_t i = 0; i < m.Files.size(); ++i) eintraege.push_back({m.Files[i].Name, auftrag.Dateien[i]});
  auto zip = KELVORA_TRY(Ausgabedatei::neu((ordner / m.Zip.Name).string(), 0644));
  KELVORA_PRUEFE(zip.schliesse());
  KELVORA_PRUEFE(schreibeZip(zip.tempPfad(), eintraege));
  // The entries are described as unpacked from the finished archive, so a
  // source that changes meanwhile cannot make the manifest disagree with it.
  m.Files = KELVORA_TRY(beschreibeZip(zip.tempPfad()));
  KELVORA_PRUEFE(uebernimmHash(zip.tempPfad(), m.Zip.SHA256, m.Zip.Size));
  m.Zip.Name = zipName(m.Release, m.Zip.SHA256);
  zip.benenne((ordner / m.Zip.Name).string());

  std::vector<Ausgabedatei> fertig;
  fertig.push_back(std::move(zip));
  for (const Patcherquelle& q : auftrag.Patcher) {
    kern::PatcherDatei& angebot = *m.Angebot(q.Optionen->System);
    auto kopie = KELVORA_TRY(Ausgabedatei::neu((ordner / angebot.Name).string(), 0644));
    KELVORA_PRUEFE(kopie.kopiereVon(q.Pfad));
    KELVORA_PRUEFE(kopie.schliesse());
    KELVORA_PRUEFE(uebernimmHash(kopie.tempPfad(), angebot.SHA256, angebot.Size));
    fertig.push_back(std::move(kopie));
  }

  const std::string text = manifestText(m);
  KELVORA_PRUEFE(pruefeWiePatcher(text));
  auto manifest = KELVORA_TRY(Ausgabedatei::neu((ordner / "manifest.json").string(), 0644));
  KELVORA_PRUEFE(manifest.schreibe(text));
  auto sig = KELVORA_TRY(Ausgabedatei::neu((ordner / kern::SignaturDateiname).string(), 0644));
  KELVORA_PRUEFE(sig.schreibe(KELVORA_TRY(schluessel.signaturdatei(text))));
  fertig.push_back(std::move(manifest));
  fertig.push_back(std::move(sig));

  // The ZIP and the patcher first, the manifest and its signature last: a
  // validly signed manifest never names a file that is not there yet.
  KELVORA_PRUEFE(veroeffentliche(fertig, ordner.string()));
  std::vector<std::string> eigene;
  for (const auto& datei : fertig) {
    aus << datei.ziel() << '\n';
    eigene.push_back(fs::path(datei.ziel()).filename().string());
  }
  nenneFremde(ordner.string(), eigene);
  return kern::ok();
}

}  // namespace kelvora::release
