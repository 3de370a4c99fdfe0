/*
 * Decides whether a folder is a client folder and compares each manifest file with what is on
 * disk. PruefeOrdner looks for the game executable. PruefeDateien inspects each manifest entry and
 * hashes regular files through hashNormaleDatei, sorting each into current, outdated or missing.
 * BrauchtUpdate reduces that list to one flag, and text and schreibeJson give the states the
 * wording the page shows.
 */
#include "kern/spielordner/dateien.hpp"

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/hash_datei.hpp"
#include "kern/system/pfad.hpp"
#include "kern/system/sysdatei.hpp"

namespace kelvora::kern {

// Fehlt falls through to the return after the switch, which also covers any value outside the
// three enumerators.
std::string_view text(Zustand z) {
  switch (z) {
    case Zustand::Aktuell:
      return "aktuell";
    case Zustand::UpdateVerfuegbar:
      return "Update verfügbar";
    case Zustand::Fehlt:
      break;
  }
  return "fehlt";
}

void schreibeJson(json::Schreiber& s, const DateiStatus& d) {
  s.objektAnfang();
  s.schluessel("name").text(d.Name);
  s.schluessel("zustand").text(text(d.Zustand));
  if (!d.LokalSHA256.empty()) s.schluessel("lokal_sha256").text(d.LokalSHA256);
  // lokal_size is written for a missing file too, then as 0.
  s.schluessel("lokal_size").zahl(d.LokalSize);
  s.schluessel("soll");
  schreibeJson(s, d.Soll);
  s.objektEnde();
}

Status PruefeOrdner(std::string_view ordner) {
  if (ordner.empty()) return fehler("%w: kein Ordner gewählt", ErrKeinSpielordner);
  const std::string spiel = verbinde(ordner, Spieldatei);
  // Only a regular file counts; unlike the inspection in PruefeDateien, links are followed here.
  if (auto info = sys::inspiziere(spiel, true); info && info->Art == DateiArt::Regulaer) return ok();
  return fehler("%w: in %s fehlt %s – bitte den Ordner des Zan5-Clients wählen", ErrKeinSpielordner,
                anzeigbar(ordner), Spieldatei);
}

Resultat<std::vector<DateiStatus>> PruefeDateien(std::string_view ordner, const Manifest& m) {
  std::vector<DateiStatus> liste;
  liste.reserve(m.Files.size());
  for (const kern::Datei& soll : m.Files) {
    DateiStatus st;
    st.Name = soll.Name;
    st.Soll = soll;
    const std::string pfad = verbinde(ordner, soll.Name);
    Resultat<DateiInfo> gesehen = sys::inspiziere(pfad);
    // Only "not found" makes a file missing; any other failure to inspect ends the whole check,
    // with no partial list.
    if (!gesehen) {
      if (!istNichtGefunden(gesehen.error()))
        return fehler("%s nicht lesbar: %w", soll.Name, gesehen.error());
      st.Zustand = Zustand::Fehlt;
      liste.push_back(std::move(st));
      continue;
    }
    // A link is never followed: a link to a correct file does not make the client correct.
    if (gesehen->Art != DateiArt::Regulaer) return fehler("%s ist keine normale Datei", anzeigbar(pfad));
    // Opening checks again, in case the entry was replaced after the inspection.
    Resultat<std::optional<Hash>> h = hashNormaleDatei(pfad);
    if (!h) return fehler("%s nicht lesbar: %w", soll.Name, h.error());
    // An empty optional means the opened entry turned out not to be a regular file.
    if (!*h) return fehler("%s ist keine normale Datei", anzeigbar(pfad));
    st.LokalSHA256 = std::move((*h)->SHA256);
    st.LokalSize = (*h)->Bytes;
    // Hash and size must both match; a file of the right size but another hash is
    // UpdateVerfuegbar.
    st.Zustand = st.LokalSHA256 == soll.SHA256 && st.LokalSize == soll.Size ? Zustand::Aktuell
                                                                            : Zustand::UpdateVerfuegbar;
    liste.push_back(std::move(st));
  }
  return liste;
}

// An empty list needs no update.
bool BrauchtUpdate(const std::vector<DateiStatus>& st) {
  for (const DateiStatus& d : st) {
    if (d.Zustand != Zustand::Aktuell) return true;
  }
  return false;
}

}  // namespace kelvora::kern
