/*
 * Lexical path helpers that never look at the file system, except absolut, which asks for the
 * working directory. bestandteile splits a path on separator characters, and saeubere rebuilds a
 * path from those parts. verbinde, ordnerVon and absolut pass their results through saeubere, so
 * their output has the same cleaned form.
 */
#include "kern/pfad.hpp"

#include <unistd.h>

#include <climits>

namespace kelvora::kern {

std::vector<std::string_view> bestandteile(std::string_view pfad, std::string_view trenner) {
  std::vector<std::string_view> teile;
  std::size_t start = 0;
  // The <= lets the segment after the last separator be read, and the ende > start test skips
  // empty pieces; for example, "a//b/" gives "a" and "b".
  while (start <= pfad.size()) {
    std::size_t ende = pfad.find_first_of(trenner, start);
    if (ende == std::string_view::npos) ende = pfad.size();
    if (ende > start) teile.push_back(pfad.substr(start, ende - start));
    start = ende + 1;
  }
  return teile;
}

std::string saeubere(std::string_view pfad) {
  if (pfad.empty()) return ".";
  const bool absolut = pfad.front() == '/';
  std::vector<std::string_view> teile;
  for (const std::string_view teil : bestandteile(pfad)) {
    if (teil == ".") continue;
    if (teil == "..") {
      // A ".." cancels the previous name but not an earlier unresolvable ".."; for example,
      // relative "../../a/.." becomes "../..".
      if (!teile.empty() && teile.back() != "..") {
        teile.pop_back();
        continue;
      }
      // Above the root there is nothing to go back to.
      if (absolut) continue;
    }
    teile.push_back(teil);
  }
  std::string ergebnis = absolut ? "/" : "";
  for (std::size_t i = 0; i < teile.size(); ++i) {
    if (i > 0) ergebnis += '/';
    ergebnis += teile[i];
  }
  // An absolute path keeps at least "/"; only a relative path that cancels out fully, like "a/..",
  // gives ".".
  return ergebnis.empty() ? "." : ergebnis;
}

std::string verbinde(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? std::string() : saeubere(b);
  if (b.empty()) return saeubere(a);
  std::string zusammen(a);
  zusammen += '/';
  zusammen += b;
  return saeubere(zusammen);
}

std::string ordnerVon(std::string_view pfad) {
  const std::size_t schnitt = pfad.rfind('/');
  if (schnitt == std::string_view::npos) return ".";
  // Keeping the slash at schnitt makes "/x" yield "/" rather than an empty string.
  return saeubere(pfad.substr(0, schnitt + 1));
}

std::string nameVon(std::string_view pfad) {
  while (pfad.size() > 1 && pfad.back() == '/') pfad.remove_suffix(1);
  if (pfad.empty()) return ".";
  const std::size_t schnitt = pfad.rfind('/');
  // A path made only of slashes, such as "///", has been trimmed to "/" and is returned as it is.
  if (schnitt == std::string_view::npos || pfad.size() == 1) return std::string(pfad);
  return std::string(pfad.substr(schnitt + 1));
}

Resultat<std::string> absolut(std::string_view pfad) {
  if (pfad.starts_with('/')) return saeubere(pfad);
  char puffer[PATH_MAX];
  if (getcwd(puffer, sizeof puffer) == nullptr) return ausSystemaufruf("getwd", "");
  return verbinde(puffer, pfad);
}

bool hatNul(std::string_view pfad) { return pfad.find('\0') != std::string_view::npos; }

}  // namespace kelvora::kern
