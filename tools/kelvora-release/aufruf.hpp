// The command line of one subcommand: options with values and plain arguments.
#pragma once

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

struct Aufruf {
  std::map<std::string, std::string, std::less<>> Optionen;
  std::vector<std::string> Argumente;
  // Options that may be given more than once, each with its values in order.
  std::map<std::string, std::vector<std::string>, std::less<>> Listen;

  // The value of a required option, or "Option --name fehlt".
  kern::Resultat<std::string> pflicht(std::string_view name) const;
  // The value of an optional option, empty when not given.
  std::string wahlweise(std::string_view name) const;
  bool hat(std::string_view name) const;
  // Every value of an option that may repeat, in order; empty when not given.
  std::vector<std::string> alle(std::string_view name) const;
  // Fails when plain arguments were given.
  kern::Status ohneArgumente() const;
  // The one plain argument, named `was` in the message when it is missing.
  kern::Resultat<std::string> einziges(std::string_view was) const;
};

// Reads "--name WERT" and "--name=WERT" for the names in `erlaubt` and the
// bare "--name" for those in `schalter` (all given without dashes; a switch
// has the empty value) and keeps everything else as arguments; "--" ends the
// options. The names in `mehrfach` take a value and may be given more than
// once, all others only once.
kern::Resultat<Aufruf> leseAufruf(std::span<const std::string> args,
                                  std::initializer_list<std::string_view> erlaubt,
                                  std::initializer_list<std::string_view> schalter = {},
                                  std::initializer_list<std::string_view> mehrfach = {});

}  // namespace kelvora::release
