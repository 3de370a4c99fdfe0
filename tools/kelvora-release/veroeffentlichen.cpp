#include "veroeffentlichen.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "kern/grundlagen/format.hpp"

namespace kelvora::release {

using kern::fehler;
using kern::Resultat;
using kern::Status;

namespace {

// A file this run put at `ziel`.
struct Platz {
  std::string Ziel;
  std::string Vorige;  // the file that was there before, under a private name; empty when there was none
};

// Gives the file now at the target a second, private name, so that it can be
// put back with one rename; the target itself stays in place meanwhile.
Resultat<std::string> behalteVorige(const Ausgabedatei& datei) {
  const std::string& ziel = datei.ziel();
  struct stat info {};
  if (lstat(ziel.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::string();
    return fehler("%s kann nicht ersetzt werden: %w", ziel, kern::ausSystemaufruf("lstat", ziel));
  }
  if (S_ISDIR(info.st_mode)) return fehler("%s ist ein Ordner", ziel);
  std::string vorige = datei.tempPfad() + ".vorher";
  if (link(ziel.c_str(), vorige.c_str()) != 0) {
    return fehler("%s kann nicht ersetzt werden: %w", ziel, kern::ausSystemaufruf("link", vorige));
  }
  return vorige;
}

Resultat<Platz> setzeEin(Ausgabedatei& datei) {
  std::string vorige = KELVORA_TRY(behalteVorige(datei));
  Platz platz{datei.ziel(), std::move(vorige)};
  auto umbenannt = datei.benenneUm();
  if (!umbenannt) {
    // The target is unchanged; only the second name goes.
    if (!platz.Vorige.empty()) unlink(platz.Vorige.c_str());
    return umbenannt.error();
  }
  return platz;
}

// Takes back what this run put in place, newest first, and returns a note for
// every file that could not be taken back.
std::vector<std::string> nimmZurueck(const std::vector<Platz>& gesetzt) {
  std::vector<std::string> uebrig;
  for (auto it = gesetzt.rbegin(); it != gesetzt.rend(); ++it) {
    if (it->Vorige.empty()) {
      if (unlink(it->Ziel.c_str()) != 0) {
        uebrig.push_back(
            kern::format("%s ist neu und bleibt (%v)", it->Ziel, kern::ausSystemaufruf("unlink", it->Ziel)));
      }
    } else if (rename(it->Vorige.c_str(), it->Ziel.c_str()) != 0) {
      uebrig.push_back(kern::format("%s ist neu, die vorige Fassung liegt unter %s (%v)", it->Ziel,
                                    it->Vorige, kern::ausSystemaufruf("rename", it->Vorige)));
    }
  }
  return uebrig;
}

kern::Fehler fehlschlag(const kern::Fehler& ursache, const std::vector<std::string>& uebrig,
                        const std::string& ordner) {
  if (uebrig.empty()) return fehler("%w; nichts wurde veröffentlicht, %s ist wie vorher", ursache, ordner);
  std::string liste;
  for (const auto& u : uebrig) liste += (liste.empty() ? "" : "; ") + u;
  return fehler("%w; nicht zurückgenommen: %s", ursache, liste);
}

}  // namespace

Status veroeffentliche(std::span<Ausgabedatei> dateien, const std::string& ordner) {
  // Every file is complete on disk before the first one takes its name.
  for (auto& datei : dateien) KELVORA_PRUEFE(datei.schliesse());
  std::vector<Platz> gesetzt;
  for (auto& datei : dateien) {
    auto platz = setzeEin(datei);
    if (!platz) {
      auto uebrig = nimmZurueck(gesetzt);
      static_cast<void>(synchronisiere(ordner));
      return fehlschlag(platz.error(), uebrig, ordner);
    }
    gesetzt.push_back(std::move(*platz));
  }
  auto gesichert = synchronisiere(ordner);
  for (const auto& platz : gesetzt) {
    if (!platz.Vorige.empty()) unlink(platz.Vorige.c_str());
  }
  if (!gesichert) {
    return fehler("%w; die neuen Dateien liegen in %s, sind aber womöglich nicht dauerhaft gespeichert",
                  gesichert.error(), ordner);
  }
  return kern::ok();
}

}  // namespace kelvora::release
