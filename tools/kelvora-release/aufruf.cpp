/*
 * Turns one subcommand's argument list into an Aufruf, and lets a command read the result back.
 * leseAufruf walks the arguments once. Names listed as repeatable collect their values in Listen,
 * other known names go into Optionen, and plain words go into Argumente. The accessors only look
 * things up in these three members, so leseAufruf must have filled them first. A switch is stored
 * in Optionen with an empty value.
 */
#include "aufruf.hpp"

#include <algorithm>

#include "kern/grundlagen/format.hpp"

namespace kelvora::release {

using kern::fehler;

kern::Resultat<std::string> Aufruf::pflicht(std::string_view name) const {
  auto it = Optionen.find(name);
  if (it == Optionen.end()) return fehler("Option --%s fehlt", name);
  return it->second;
}

std::string Aufruf::wahlweise(std::string_view name) const {
  auto it = Optionen.find(name);
  return it == Optionen.end() ? std::string() : it->second;
}

// Both maps are checked, so this is true for a switch, a single option and a repeatable option
// given at least once.
bool Aufruf::hat(std::string_view name) const { return Optionen.contains(name) || Listen.contains(name); }

std::vector<std::string> Aufruf::alle(std::string_view name) const {
  auto it = Listen.find(name);
  return it == Listen.end() ? std::vector<std::string>() : it->second;
}

kern::Status Aufruf::ohneArgumente() const {
  if (!Argumente.empty()) return fehler("unerwartetes Argument %q", Argumente.front());
  return kern::ok();
}

kern::Resultat<std::string> Aufruf::einziges(std::string_view was) const {
  if (Argumente.empty()) return fehler("%s fehlt", was);
  // Argumente[1] is the first argument beyond the one allowed, so the message names the first
  // surplus word.
  if (Argumente.size() > 1) return fehler("unerwartetes Argument %q", Argumente[1]);
  return Argumente.front();
}

kern::Resultat<Aufruf> leseAufruf(std::span<const std::string> args,
                                  std::initializer_list<std::string_view> erlaubt,
                                  std::initializer_list<std::string_view> schalter,
                                  std::initializer_list<std::string_view> mehrfach) {
  auto enthaelt = [](std::initializer_list<std::string_view> liste, std::string_view name) {
    return std::find(liste.begin(), liste.end(), name) != liste.end();
  };
  Aufruf aufruf;
  bool nurArgumente = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and any word without a leading dash stay plain arguments. After "--", every word
    // does, even ones that start with a dash.
    if (nurArgumente || arg == "-" || !arg.starts_with("-")) {
      aufruf.Argumente.push_back(arg);
      continue;
    }
    if (arg == "--") {
      nurArgumente = true;
      continue;
    }
    // One or two dashes are stripped, so "-v" and "--v" both give the name "v". For "--ziel=a=b",
    // rest is "ziel=a=b", the name ends at the first '=' and is "ziel", and the value is "a=b".
    std::string_view rest = std::string_view(arg).substr(arg.starts_with("--") ? 2 : 1);
    std::string_view name = rest.substr(0, rest.find('='));
    const bool istSchalter = enthaelt(schalter, name);
    if (!istSchalter && !enthaelt(erlaubt, name) && !enthaelt(mehrfach, name)) {
      return fehler("unbekannte Option %q", arg);
    }
    std::string wert;
    if (istSchalter) {
      // A switch written with "=" is refused rather than having its value dropped.
      if (name.size() < rest.size()) return fehler("Option --%s hat keinen Wert", name);
    } else if (name.size() < rest.size()) {
      wert = rest.substr(name.size() + 1);
    } else if (i + 1 < args.size()) {
      // The next word becomes the value whatever it looks like, so "--name --x" gives "--x".
      // Advancing i keeps the loop from reading that word again.
      wert = args[++i];
    } else {
      return fehler("Option --%s braucht einen Wert", name);
    }
    // This is checked before Optionen so that a repeated name appends to its list instead of
    // counting as a duplicate.
    if (enthaelt(mehrfach, name)) {
      aufruf.Listen[std::string(name)].push_back(std::move(wert));
    } else if (!aufruf.Optionen.emplace(name, std::move(wert)).second) {
      return fehler("Option --%s ist doppelt angegeben", name);
    }
  }
  return aufruf;
}

}  // namespace kelvora::release
