/*
 * Purely lexical path handling with the platform's separators. bestandteile splits a path into
 * parts, and saeubere normalises it: it keeps the volume prefix, drops "." and resolves ".."
 * against earlier parts. verbinde, ordnerVon and nameVon build on these. absolut is the only one
 * that asks the system, for the working folder.
 */
#include "kern/system/pfad.hpp"

#include "kern/system/sysdatei.hpp"

namespace kelvora::kern {

// Empty parts are skipped, so "a//b/" gives {"a", "b"}. The `<=` also takes the part after the
// last separator.
std::vector<std::string_view> bestandteile(std::string_view pfad, std::string_view trenner) {
  std::vector<std::string_view> teile;
  std::size_t start = 0;
  while (start <= pfad.size()) {
    std::size_t ende = pfad.find_first_of(trenner, start);
    if (ende == std::string_view::npos) ende = pfad.size();
    if (ende > start) teile.push_back(pfad.substr(start, ende - start));
    start = ende + 1;
  }
  return teile;
}

namespace {

bool istTrenner(char c) { return PfadTrenner.find(c) != std::string_view::npos; }

}  // namespace

std::string saeubere(std::string_view pfad) {
  const std::string_view volumen = pfad.substr(0, volumenLaenge(pfad));
  pfad.remove_prefix(volumen.size());
  // An empty rest gives the volume itself when it is longer than two characters, otherwise the
  // volume followed by ".". So "" becomes ".".
  if (pfad.empty()) return volumen.size() > 2 ? std::string(volumen) : std::string(volumen) + ".";
  const bool absolut = istTrenner(pfad.front());
  std::vector<std::string_view> teile;
  for (const std::string_view teil : bestandteile(pfad, PfadTrenner)) {
    if (teil == ".") continue;
    if (teil == "..") {
      // ".." cancels the previous name unless that is also "..", so "../../a" keeps both.
      if (!teile.empty() && teile.back() != "..") {
        teile.pop_back();
        continue;
      }
      // Above the root there is nothing to go back to.
      if (absolut) continue;
    }
    teile.push_back(teil);
  }
  std::string ergebnis(volumen);
  if (absolut) ergebnis += PfadTrenner.front();
  for (std::size_t i = 0; i < teile.size(); ++i) {
    if (i > 0) ergebnis += PfadTrenner.front();
    ergebnis += teile[i];
  }
  // Nothing after the volume gives ".". For example, "a/.." becomes ".", while "/" stays "/".
  return ergebnis.size() == volumen.size() ? ergebnis + "." : ergebnis;
}

std::string verbinde(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? std::string() : saeubere(b);
  if (b.empty()) return saeubere(a);
  std::string zusammen(a);
  zusammen += PfadTrenner.front();
  zusammen += b;
  return saeubere(zusammen);
}

std::string ordnerVon(std::string_view pfad) {
  const std::size_t volumen = volumenLaenge(pfad);
  const std::size_t schnitt = pfad.find_last_of(PfadTrenner);
  // When there is no separator after the volume, the folder is the cleaned volume. For example,
  // "datei" gives ".".
  if (schnitt == std::string_view::npos || schnitt < volumen) return saeubere(pfad.substr(0, volumen));
  return saeubere(pfad.substr(0, schnitt + 1));
}

std::string nameVon(std::string_view pfad) {
  pfad.remove_prefix(volumenLaenge(pfad));
  while (pfad.size() > 1 && istTrenner(pfad.back())) pfad.remove_suffix(1);
  if (pfad.empty()) return ".";
  const std::size_t schnitt = pfad.find_last_of(PfadTrenner);
  if (schnitt == std::string_view::npos || pfad.size() == 1) return std::string(pfad);
  return std::string(pfad.substr(schnitt + 1));
}

Resultat<std::string> absolut(std::string_view pfad) {
  if (istAbsolut(pfad)) return saeubere(pfad);
  const std::string hier = KELVORA_TRY(sys::arbeitsordner());
  // "\spiel" on Windows: the root of the working folder's drive.
  if (!pfad.empty() && istTrenner(pfad.front()))
    return saeubere(hier.substr(0, volumenLaenge(hier)) + std::string(pfad));
  return verbinde(hier, pfad);
}

bool hatNul(std::string_view pfad) { return pfad.find('\0') != std::string_view::npos; }

}  // namespace kelvora::kern
