/*
 * Picks the remembered folder only when it is non-empty and inspection reports a directory;
 * otherwise it returns the home folder unchanged.
 */
#include "fenster/startordner.hpp"

#include "kern/system/sysdatei.hpp"

namespace kelvora::fenster {

std::string Startordner(std::string_view gemerkt, std::string_view heim) {
  if (!gemerkt.empty()) {
    auto info = kern::sys::inspiziere(std::string(gemerkt), true);
    if (info && info->Art == kern::DateiArt::Verzeichnis) return std::string(gemerkt);
  }
  return std::string(heim);
}

}  // namespace kelvora::fenster
