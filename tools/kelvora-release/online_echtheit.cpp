// Whether players accept the manifest at all: its signature, its content by
// the patcher's rules, and the client files it names.
#include "online_echtheit.hpp"

#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/format.hpp"
#include "manifest_text.hpp"
#include "online_schluessel.hpp"

namespace kelvora::release {

Befund pruefeSignatur(Einsatz& e) {
  if (auto gewaehlt = waehleSchluessel(e); !gewaehlt) return gescheitert(gewaehlt.error().text());
  // Keys the publisher did not give are named, so that the line says what it was checked against.
  const std::string quelle = e.Schluesselquelle.empty() ? "" : "; " + e.Schluesselquelle;
  auto rolle = kern::pruefeSignaturMit(e.Schluessel, e.Paar->Manifest, e.Paar->Signatur, {});
  if (!rolle) {
    const std::string womit = e.Schluesselquelle.empty() ? "" : " (geprüft mit: " + e.Schluesselquelle + ")";
    return gescheitert(rolle.error().text() + womit);
  }
  e.Echt = true;
  // A valid file begins with the ID of the key that made it.
  const std::string id = e.Paar->Signatur.substr(0, 16);
  if (*rolle != kern::Rolle::Reserve) {
    return bestanden(
        kern::format("gültig signiert mit Schlüssel-ID %s (%s%s)", id, kern::Bezeichnung(*rolle), quelle));
  }
  // The signature is valid, so the checks after this one still run.
  if (!e.ReserveErwartet) {
    return gescheitert(kern::format(
        "gültig signiert mit Schlüssel-ID %s (%s%s), aber ohne --reserve-erwartet: jeder Patcher, der dieses "
        "Manifest lädt, lehnt den Hauptschlüssel danach für immer ab",
        id, kern::Bezeichnung(*rolle), quelle));
  }
  return bestanden(
      kern::format("gültig signiert mit Schlüssel-ID %s (%s%s), wie mit --reserve-erwartet angekündigt: "
                   "jeder Patcher, der "
                   "dieses Manifest lädt, lehnt den Hauptschlüssel danach für immer ab",
                   id, kern::Bezeichnung(*rolle), quelle));
}

Befund pruefeManifest(Einsatz& e) {
  // Judged as the patchers of both systems that meet every minimum version:
  // whether the players' patchers are new enough is the offers' business,
  // checked on their own.
  auto m = liesWieDiePatcher(e.Paar->Manifest, kern::HoechsteVersion);
  if (!m) return gescheitert(m.error().text());
  e.Manifest = std::move(*m);
  // The notes passed the same rules; how long they are tells the publisher
  // that the ones meant went up.
  const std::string hinweise =
      e.Manifest->Notes.empty() ? "" : kern::format(", mit Hinweisen (%d Bytes)", e.Manifest->Notes.size());
  return bestanden(
      kern::format("Release %s, erstellt %s, min_patcher %s%s: gültig nach den Regeln des Patchers",
                   e.Manifest->Release, e.Manifest->Created, e.Manifest->MinPatcher, hinweise));
}

Befund pruefeClientDateien(Einsatz& e) {
  std::string fehlend;
  std::string alle;
  for (std::string_view name : kern::ErlaubteDateien) {
    std::string& liste = e.Manifest->Datei(name).second ? alle : fehlend;
    liste += (liste.empty() ? "" : ", ") + std::string(name);
  }
  if (!fehlend.empty()) {
    return gescheitert(kern::format("das Manifest nennt %s nicht; Spieler bekämen davon nichts", fehlend));
  }
  return bestanden(kern::format("das Manifest nennt alle vier: %s", alle));
}

}  // namespace kelvora::release
