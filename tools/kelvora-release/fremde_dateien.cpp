/*
 * Lists the entries of a folder that are not in a given list of names, sorted, for warning about
 * files left over in a release folder.
 */
#include "fremde_dateien.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kelvora::release {

namespace {

struct Schliessen {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

kern::Resultat<std::vector<std::string>> fremdeEintraege(const std::string& ordner,
                                                         const std::vector<std::string>& eigene) {
  std::unique_ptr<DIR, Schliessen> liste(opendir(ordner.c_str()));
  if (!liste) return kern::ausSystemaufruf("opendir", ordner);
  std::vector<std::string> fremde;
  // readdir returns null both at the end and on error, so only errno, cleared here, tells the two
  // apart.
  errno = 0;
  while (const dirent* e = readdir(liste.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || std::find(eigene.begin(), eigene.end(), name) != eigene.end())
      continue;
    fremde.push_back(name);
  }
  if (errno != 0) return kern::ausSystemaufruf("readdir", ordner);
  // Sorting makes the list independent of the order in which readdir returns entries.
  std::sort(fremde.begin(), fremde.end());
  return fremde;
}

}  // namespace kelvora::release
