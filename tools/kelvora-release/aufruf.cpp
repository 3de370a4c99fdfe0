#include "aufruf.hpp"

#include <algorithm>

#include "kern/grundlagen/format.hpp"

namespace kelvora::release {

using kern::fehler;

kern::Resultat<std::string> Aufruf::pflicht(std::string_view name) const {
  auto it = optionen.find(name);
  if (it == optionen.end()) return fehler("Option --%s fehlt", name);
  return it->second;
}

std::string Aufruf::wahlweise(std::string_view name) const {
  auto it = optionen.find(name);
  return it == optionen.end() ? std::string() : it->second;
}

bool Aufruf::hat(std::string_view name) const { return optionen.contains(name); }

kern::Status Aufruf::ohneArgumente() const {
  if (!argumente.empty()) return fehler("unerwartetes Argument %q", argumente.front());
  return kern::ok();
}

kern::Resultat<std::string> Aufruf::einziges(std::string_view was) const {
  if (argumente.empty()) return fehler("%s fehlt", was);
  if (argumente.size() > 1) return fehler("unerwartetes Argument %q", argumente[1]);
  return argumente.front();
}

kern::Resultat<Aufruf> leseAufruf(std::span<const std::string> args,
                                  std::initializer_list<std::string_view> erlaubt,
                                  std::initializer_list<std::string_view> schalter) {
  Aufruf aufruf;
  bool nurArgumente = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (nurArgumente || arg == "-" || !arg.starts_with("-")) {
      aufruf.argumente.push_back(arg);
      continue;
    }
    if (arg == "--") {
      nurArgumente = true;
      continue;
    }
    std::string_view rest = std::string_view(arg).substr(arg.starts_with("--") ? 2 : 1);
    std::string_view name = rest.substr(0, rest.find('='));
    const bool istSchalter = std::find(schalter.begin(), schalter.end(), name) != schalter.end();
    if (!istSchalter && std::find(erlaubt.begin(), erlaubt.end(), name) == erlaubt.end()) {
      return fehler("unbekannte Option %q", arg);
    }
    std::string wert;
    if (istSchalter) {
      if (name.size() < rest.size()) return fehler("Option --%s hat keinen Wert", name);
    } else if (name.size() < rest.size()) {
      wert = rest.substr(name.size() + 1);
    } else if (i + 1 < args.size()) {
      wert = args[++i];
    } else {
      return fehler("Option --%s braucht einen Wert", name);
    }
    if (!aufruf.optionen.emplace(name, std::move(wert)).second) {
      return fehler("Option --%s ist doppelt angegeben", name);
    }
  }
  return aufruf;
}

}  // namespace kelvora::release
