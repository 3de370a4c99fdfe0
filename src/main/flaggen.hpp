// A command-line flag parser that reads and answers exactly like Go's flag
// package, because scripts and the self-update probe rely on its wording:
// one or two leading dashes, "name=value", switches that take a boolean word
// only after "=", text options that take the next argument whatever it is,
// reading stops at the first non-option or right after "--".
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora {

// "flag: help requested": -h or -help was given.
extern const kern::Sentinel ErrHilfe;

// Go's strconv.ParseBool words: "1", "t", "T", "TRUE", "true", "True" and the
// same for off; anything else is no word.
std::optional<bool> wahrheitswort(std::string_view wort);

class Flaggen {
 public:
  explicit Flaggen(std::string name) : name_(std::move(name)) {}

  // Registers a switch or a text option writing into `ziel`, which must outlive the parser.
  void schalter(std::string name, bool* ziel, std::string hilfe);
  void text(std::string name, std::string* ziel, std::string vorgabe, std::string hilfe);

  // Parses `args` and returns the arguments left after the options. On an
  // error the message and a line end, then the usage listing, go to `aus`;
  // for -h/-help only the listing, with ErrHilfe.
  kern::Resultat<std::vector<std::string>> lies(const std::vector<std::string>& args, std::ostream& aus);

  // "Usage of <name>:" and every option sorted by name with its help text.
  void nutzung(std::ostream& aus) const;

 private:
  struct Option {
    std::string Name;
    std::string Hilfe;
    std::string Vorgabe;
    bool* Schalter = nullptr;
    std::string* Text = nullptr;
  };
  const Option* finde(std::string_view name) const;
  kern::Fehler scheitere(std::string meldung, std::ostream& aus) const;

  std::string name_;
  std::vector<Option> optionen_;
};

}  // namespace kelvora
