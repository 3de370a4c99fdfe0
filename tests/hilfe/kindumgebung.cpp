/*
 * Builds a child environment: the current environ in a sorted map, overlaid with mehr, then
 * flattened to NAME=value strings and a null-terminated pointer array.
 */
#include "hilfe/kindumgebung.hpp"

extern char** environ;

namespace kelvora::test {

Kindumgebung::Kindumgebung(const std::map<std::string, std::string>& mehr) {
  std::map<std::string, std::string> alle;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string eintrag(*e);
    const auto gleich = eintrag.find('=');
    // Entries without '=' are dropped; a name in mehr replaces the inherited value.
    if (gleich != std::string::npos) alle[eintrag.substr(0, gleich)] = eintrag.substr(gleich + 1);
  }
  for (const auto& [name, wert] : mehr) alle[name] = wert;
  for (const auto& [name, wert] : alle) paare_.push_back(name + "=" + wert);
  // Pointers are taken only after paare_ stops growing, since reallocation would move the strings.
  for (auto& p : paare_) zeiger_.push_back(p.data());
  zeiger_.push_back(nullptr);
}

}  // namespace kelvora::test
