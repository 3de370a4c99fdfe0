/*
 * Cleans a path by its text alone: it splits on '/', drops empty and "." parts, and lets ".."
 * remove the part before it. The remaining parts are joined behind a leading slash. absolut puts
 * the working directory in front of a relative path first.
 */
#include "main/pfad.hpp"

#include <unistd.h>

#include <climits>
#include <vector>

namespace kelvora {

std::string saeubere(std::string_view pfad) {
  std::vector<std::string_view> teile;
  std::size_t anfang = 0;
  // The `<=` keeps the part after the last slash; e.g. "/a/../b/" leaves only b and gives "/b".
  while (anfang <= pfad.size()) {
    std::size_t ende = pfad.find('/', anfang);
    if (ende == std::string_view::npos) ende = pfad.size();
    const std::string_view teil = pfad.substr(anfang, ende - anfang);
    if (teil == "..") {
      // ".." at the root removes nothing, so "/.." gives "/".
      if (!teile.empty()) teile.pop_back();
    } else if (!teil.empty() && teil != ".") {
      teile.push_back(teil);
    }
    anfang = ende + 1;
  }
  std::string sauber;
  for (std::string_view teil : teile) {
    sauber += '/';
    sauber += teil;
  }
  return sauber.empty() ? "/" : sauber;
}

kern::Resultat<std::string> absolut(std::string_view pfad) {
  if (pfad.starts_with('/')) return saeubere(pfad);
  char puffer[PATH_MAX];
  if (getcwd(puffer, sizeof puffer) == nullptr) return kern::ausSystemaufruf("getwd", "");
  return saeubere(std::string(puffer) + "/" + std::string(pfad));
}

}  // namespace kelvora
