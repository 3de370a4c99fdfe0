// Running another program the tool consults (osslsigncode) and reading what
// it printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

struct Ausgang {
  int Code = -1;        // exit code; -1 when the program did not exit normally
  std::string Ausgabe;  // standard output and standard error together, at most MaxAusgabe bytes
};

inline constexpr std::size_t MaxAusgabe = 1 << 20;

// Runs `programm`, found in PATH, with `args` and empty standard input, and
// waits for it; nullopt when PATH holds no such program.
std::optional<kern::Resultat<Ausgang>> fuehreAusWennDa(const std::string& programm,
                                                       const std::vector<std::string>& args);

}  // namespace kelvora::release
