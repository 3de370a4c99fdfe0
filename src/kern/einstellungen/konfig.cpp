#include "kern/einstellungen/konfig.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>

#include "kern/echtheit/manifest.hpp"
#include "kern/einstellungen/konfigsperre.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

constexpr std::string_view MarkierungsZusatz = ".hauptschluessel-gesperrt-";
// A settings file holds a folder path and a few key IDs; anything far larger
// is damaged and is not read whole.
constexpr std::size_t MaxKonfigBytes = 1 << 20;
// The temporary file of a save: prefix, random digits, ending.
constexpr std::string_view TempPraefix = ".patcher-";
constexpr std::string_view TempEndung = ".json";
constexpr auto TempAlter = std::chrono::minutes(10);

// Keeps the later of the time remembered for `adresse` and `stand`.
void nimmSpaeteren(std::map<std::string, ManifestStand>& staende, const std::string& adresse,
                   ManifestStand stand) {
  const std::optional<Zeitpunkt> neu = liesRfc3339(stand.Erstellt);
  if (!neu) return;
  auto [it, eingefuegt] = staende.try_emplace(adresse, stand);
  if (!eingefuegt && liesRfc3339(it->second.Erstellt) < neu) it->second = std::move(stand);
}

// The remembered manifest times: an object of address to time text, and
// beside it one of address to the ID of the key that vouched for that time.
// They are two members so that a patcher that knows only the times keeps
// reading and honouring them. Entries whose time is not an RFC 3339 text are
// dropped one by one, and a member that is no object is dropped whole: one bad
// entry must not cost the folder, the other times and, at the next save, the
// file. A key ID that is not one, or names an address without a time, is
// dropped alone.
Status liesStaende(const json::Wert& wert, Konfig& k) {
  KELVORA_PRUEFE(json::jedesFeld(wert, "manifest_staende", [&k](const json::Wert& staende) -> Status {
    if (staende.Art != json::Wert::Art::Objekt) return ok();
    for (const auto& [adresse, erstellt] : staende.Objekt) {
      if (erstellt.Art == json::Wert::Art::Text)
        nimmSpaeteren(k.ManifestStaende, adresse, {erstellt.Text, ""});
    }
    return ok();
  }));
  return json::jedesFeld(wert, "manifest_staende_schluessel", [&k](const json::Wert& ids) -> Status {
    if (ids.Art != json::Wert::Art::Objekt) return ok();
    for (const auto& [adresse, id] : ids.Objekt) {
      const auto stand = k.ManifestStaende.find(adresse);
      if (stand != k.ManifestStaende.end() && id.Art == json::Wert::Art::Text && istSchluesselID(id.Text)) {
        stand->second.Schluessel = id.Text;
      }
    }
    return ok();
  });
}

// Drops the remembered times that no longer count.
void vergissUngueltigeStaende(Konfig& k) {
  std::erase_if(k.ManifestStaende, [&k](const auto& eintrag) { return !k.Zaehlt(eintrag.second); });
}

// A folder remembered as a relative path is made absolute here, against the
// working directory: the game starts inside the folder, where a relative path
// to its program no longer leads anywhere.
void machAbsolut(std::string& ordner) {
  if (ordner.empty()) return;
  if (Resultat<std::string> voll = absolut(ordner)) ordner = std::move(*voll);
}

// Reads the field `schluessel` into `ziel`. A field of the wrong type is left
// out alone and named in `ungelesen`: it must not cost the other fields.
template <class T>
void liesFeld(const json::Wert& wert, std::string_view schluessel, T& ziel,
              std::vector<std::string>* ungelesen) {
  if (json::lies(wert, schluessel, ziel)) return;
  ziel = T{};
  if (ungelesen != nullptr) ungelesen->emplace_back(schluessel);
}

// The settings file alone. A file that is no JSON object is empty settings:
// nothing of it is used, the markers still carry its blocks.
Resultat<Konfig> ladeKonfigDatei(const std::string& pfad, std::vector<std::string>* ungelesen) {
  Resultat<std::string> inhalt = leseInhalt(pfad, MaxKonfigBytes + 1);
  if (!inhalt) {
    if (istNichtGefunden(inhalt.error())) return Konfig{};
    return inhalt.error();
  }
  if (inhalt->size() > MaxKonfigBytes) return Konfig{};
  auto wert = json::lies(*inhalt);
  if (!wert || !json::erwarteObjekt(*wert, "Konfig")) return Konfig{};
  if (wert->IstNull()) return Konfig{};
  Konfig k;
  liesFeld(*wert, "ordner", k.Ordner, ungelesen);
  liesFeld(*wert, "installiert", k.Installiert, ungelesen);
  liesFeld(*wert, "installiert_ordner", k.InstOrdner, ungelesen);
  liesFeld(*wert, "gesperrte_hauptschluessel", k.GesperrteHaupt, ungelesen);
  if (!liesStaende(*wert, k)) k.ManifestStaende.clear();
  machAbsolut(k.Ordner);
  machAbsolut(k.InstOrdner);
  return k;
}

// The IDs named by marker files beside `pfad`, whatever kind of entry they are.
Resultat<std::vector<std::string>> markierteIDs(const std::string& pfad) {
  Resultat<std::vector<std::string>> namen = namenIn(ordnerVon(pfad));
  if (!namen) {
    if (istNichtGefunden(namen.error())) return std::vector<std::string>{};
    return namen.error();
  }
  const std::string praefix = nameVon(pfad) + std::string(MarkierungsZusatz);
  std::vector<std::string> ids;
  for (const std::string_view name : *namen) {
    if (name.starts_with(praefix) && istSchluesselID(name.substr(praefix.size()))) {
      ids.emplace_back(name.substr(praefix.size()));
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Whether `name` is one of our temporary files: the prefix, digits, the ending.
bool istTempName(std::string_view name) {
  if (!name.starts_with(TempPraefix) || !name.ends_with(TempEndung)) return false;
  const std::string_view ziffern =
      name.substr(TempPraefix.size(), name.size() - TempPraefix.size() - TempEndung.size());
  return !ziffern.empty() &&
         std::all_of(ziffern.begin(), ziffern.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes temporary files that a save killed half-way left in `ordner`. A
// save takes moments, so only files older than TempAlter go: a younger one may
// belong to a save running in another process right now.
void entferneTempReste(const std::string& ordner) {
  auto namen = namenIn(ordner);
  if (!namen) return;
  const auto grenze = std::chrono::system_clock::now() - TempAlter;
  for (const std::string& name : *namen) {
    if (!istTempName(name)) continue;
    const std::string p = verbinde(ordner, name);
    auto info = sys::inspiziere(p);
    if (!info || info->Art != DateiArt::Regulaer) continue;
    if (info->Geaendert < grenze) (void)sys::loesche(p);
  }
}

// Valid IDs of both lists, each once, in ascending byte order.
std::vector<std::string> vereinige(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> alle;
  for (const auto* liste : {&a, &b}) {
    std::copy_if(liste->begin(), liste->end(), std::back_inserter(alle),
                 [](const std::string& id) { return istSchluesselID(id); });
  }
  std::sort(alle.begin(), alle.end());
  alle.erase(std::unique(alle.begin(), alle.end()), alle.end());
  return alle;
}

// Creates the empty marker `p`; one that exists already is fine.
Status legeMarkierungAn(const std::string& p) {
  Resultat<int> fd = sys::oeffne(p, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (!fd) return istVorhanden(fd.error()) ? ok() : Status(std::unexpect, fd.error());
  return sys::schliesse(*fd, p);
}

// Creates `ordner` and every missing parent folder.
Status legeOrdnerAn(const std::string& ordner) {
  const std::size_t volumen = volumenLaenge(ordner);
  std::string bisher(ordner.substr(0, volumen));
  if (ordner.size() > volumen && PfadTrenner.find(ordner[volumen]) != std::string_view::npos)
    bisher += PfadTrenner.front();
  for (const std::string_view teil : bestandteile(std::string_view(ordner).substr(volumen), PfadTrenner)) {
    bisher += teil;
    // The settings may name which release a user installed where: private, like XDG wants.
    if (Status angelegt = sys::legeOrdnerAn(bisher); !angelegt && !istVorhanden(angelegt.error()))
      return angelegt;
    bisher += PfadTrenner.front();
  }
  Resultat<DateiInfo> info = sys::inspiziere(ordner, true);
  if (!info) {
    const auto* s = finde<SystemFehler>(info.error());
    return s == nullptr ? info.error() : systemFehler("mkdir", ordner, s->Nummer);
  }
  if (info->Art != DateiArt::Verzeichnis) return systemFehler("mkdir", ordner, FehlerKeinOrdner);
  return ok();
}

std::string kodiere(const Konfig& k) {
  json::Schreiber s(true);
  s.objektAnfang();
  s.schluessel("ordner").text(k.Ordner);
  if (!k.Installiert.empty()) s.schluessel("installiert").text(k.Installiert);
  if (!k.InstOrdner.empty()) s.schluessel("installiert_ordner").text(k.InstOrdner);
  if (!k.GesperrteHaupt.empty()) {
    s.schluessel("gesperrte_hauptschluessel").listeAnfang();
    for (const std::string& id : k.GesperrteHaupt) s.text(id);
    s.listeEnde();
  }
  if (!k.ManifestStaende.empty()) {
    s.schluessel("manifest_staende").objektAnfang();
    for (const auto& [adresse, stand] : k.ManifestStaende) s.schluessel(adresse).text(stand.Erstellt);
    s.objektEnde();
  }
  const bool mitSchluesseln =
      std::any_of(k.ManifestStaende.begin(), k.ManifestStaende.end(),
                  [](const auto& eintrag) { return !eintrag.second.Schluessel.empty(); });
  if (mitSchluesseln) {
    s.schluessel("manifest_staende_schluessel").objektAnfang();
    for (const auto& [adresse, stand] : k.ManifestStaende) {
      if (!stand.Schluessel.empty()) s.schluessel(adresse).text(stand.Schluessel);
    }
    s.objektEnde();
  }
  s.objektEnde();
  return s.ergebnis() + "\n";
}

// Writes `daten` to a fresh temporary file in `ordner` and renames it over
// `pfad`, so readers see the old or the new file, never a partial one. On
// every failure the temporary file is removed and `pfad` stays as it was.
Status ersetzeDatei(const std::string& ordner, const std::string& pfad, std::string_view daten) {
  OffeneDatei tmp = KELVORA_TRY(legeTempAn(ordner, TempPraefix, TempEndung));
  const std::string tmpPfad = tmp.pfad();
  Aufschub entfernen([&tmp, &tmpPfad] {
    tmp = OffeneDatei();  // closes it first, if still open
    (void)sys::loesche(tmpPfad);
  });
  KELVORA_PRUEFE(tmp.schreibe(daten));
  // Without this, a crash soon after the rename can leave an empty file in
  // place of the previous good one.
  KELVORA_PRUEFE(sys::synchronisiere(tmp.fd(), tmpPfad));
  KELVORA_PRUEFE(tmp.schliessen());
  KELVORA_PRUEFE(sys::benenneUm(tmpPfad, pfad));
  entfernen.aufheben();
  return ok();
}

// The one way the settings file is written. While the settings lock is held:
// reads what is on disk, lets `neu` make the record to write from it, keeps
// every block and the later of each remembered time of both, and writes it.
// What was written.
Resultat<Konfig> schreibeGemischt(const std::string& pfad,
                                  const std::function<Konfig(const Konfig& aufDerPlatte)>& neu) {
  const std::string ordner = ordnerVon(pfad);
  KELVORA_PRUEFE(legeOrdnerAn(ordner));
  const Konfigsperre gehalten = KELVORA_TRY(Konfigsperre::Halte(pfad));
  const Konfig aufDerPlatte = KELVORA_TRY(LadeKonfig(pfad));
  Konfig k = neu(aufDerPlatte);
  k.GesperrteHaupt = vereinige(k.GesperrteHaupt, aufDerPlatte.GesperrteHaupt);
  // A block another patcher saved stays, a newer release it remembered is not
  // taken back, and a time whose key it blocked goes.
  for (const auto& [adresse, stand] : aufDerPlatte.ManifestStaende)
    k.MerkeStand(adresse, stand.Erstellt, stand.Schluessel);
  vergissUngueltigeStaende(k);
  // The markers go first, so every ID the file lists has its marker on disk.
  for (const std::string& id : k.GesperrteHaupt) KELVORA_PRUEFE(legeMarkierungAn(SperrMarkierung(pfad, id)));
  entferneTempReste(ordner);
  KELVORA_PRUEFE(ersetzeDatei(ordner, pfad, kodiere(k)));
  return k;
}

}  // namespace

Status Konfig::Speichere(const std::string& pfad) const {
  KELVORA_PRUEFE(schreibeGemischt(pfad, [this](const Konfig&) { return *this; }));
  return ok();
}

bool Konfigaenderung::Leer() const {
  return !Ordner && !Installiert && !VergissInstallationIn && GesperrteHaupt.empty() &&
         ManifestStaende.empty();
}

void Konfigaenderung::WendeAn(Konfig& k) const {
  if (Ordner) k.Ordner = *Ordner;
  if (VergissInstallationIn && k.InstOrdner == *VergissInstallationIn) {
    k.Installiert.clear();
    k.InstOrdner.clear();
  }
  if (Installiert) {
    k.Installiert = Installiert->Release;
    k.InstOrdner = Installiert->Ordner;
  }
  k.GesperrteHaupt = vereinige(k.GesperrteHaupt, GesperrteHaupt);
  for (const auto& [adresse, stand] : ManifestStaende)
    k.MerkeStand(adresse, stand.Erstellt, stand.Schluessel);
  vergissUngueltigeStaende(k);
}

Resultat<Konfig> SpeichereAenderung(const std::string& pfad, const Konfigaenderung& aenderung) {
  return schreibeGemischt(pfad, [&aenderung](const Konfig& aufDerPlatte) {
    Konfig k = aufDerPlatte;
    aenderung.WendeAn(k);
    return k;
  });
}

Resultat<Konfig> LadeKonfig(const std::string& pfad, std::vector<std::string>* ungelesen) {
  Konfig k = KELVORA_TRY(ladeKonfigDatei(pfad, ungelesen));
  const std::vector<std::string> markiert = KELVORA_TRY(markierteIDs(pfad));
  k.GesperrteHaupt = vereinige(k.GesperrteHaupt, markiert);
  vergissUngueltigeStaende(k);
  return k;
}

bool Konfig::HauptGesperrt(std::string_view id) const {
  return std::find(GesperrteHaupt.begin(), GesperrteHaupt.end(), id) != GesperrteHaupt.end();
}

std::string Konfig::InstalliertIn(std::string_view ordner) const {
  return InstOrdner == ordner ? Installiert : std::string();
}

std::string Konfig::StandVon(const std::string& adresse) const {
  const auto it = ManifestStaende.find(adresse);
  return it == ManifestStaende.end() || !Zaehlt(it->second) ? std::string() : it->second.Erstellt;
}

bool Konfig::MerkeStand(const std::string& adresse, const std::string& erstellt,
                        const std::string& schluessel) {
  const std::optional<Zeitpunkt> neu = liesRfc3339(erstellt);
  if (!neu) return false;
  auto [it, eingefuegt] = ManifestStaende.try_emplace(adresse, ManifestStand{erstellt, schluessel});
  if (eingefuegt) return true;
  // A time that no longer counts is replaced whatever it says.
  if (Zaehlt(it->second) && !(liesRfc3339(it->second.Erstellt) < neu)) return false;
  it->second = ManifestStand{erstellt, schluessel};
  return true;
}

bool Konfig::Zaehlt(const ManifestStand& stand) const {
  // Before the first block only main keys could vouch for a time; after it, a
  // time that names no key may be one the blocked key vouched for.
  if (stand.Schluessel.empty()) return GesperrteHaupt.empty();
  return !HauptGesperrt(stand.Schluessel);
}

Status SperreHauptschluessel(const std::string& pfad, std::string_view id) {
  if (!istSchluesselID(id)) return Fehler::neu("interner Fehler: ungültige Schlüssel-ID " + std::string(id));
  Konfig k = KELVORA_TRY(LadeKonfig(pfad));
  k.GesperrteHaupt = vereinige(k.GesperrteHaupt, {std::string(id)});
  return k.Speichere(pfad);
}

std::string SperrMarkierung(std::string_view pfad, std::string_view id) {
  std::string p(pfad);
  p += MarkierungsZusatz;
  p += id;
  return p;
}

}  // namespace kelvora::kern
