// Reading the parts of an executable file the patcher version lives in:
// bounded reads at given offsets, and the numbers inside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// A file read piece by piece; a piece that lies beyond its end is refused.
class Programmdatei {
 public:
  static kern::Resultat<Programmdatei> oeffne(const std::string& pfad);

  // `anzahl` bytes from `stelle`; fails when the file is shorter.
  kern::Resultat<std::string> lies(std::uint64_t stelle, std::size_t anzahl);
  std::uint64_t groesse() const { return groesse_; }
  const std::string& pfad() const { return pfad_; }

 private:
  std::string pfad_;
  std::ifstream strom_;
  std::uint64_t groesse_ = 0;
};

// Little- or big-endian unsigned integers inside a piece; 0 past its end.
std::uint64_t zahl(const std::string& daten, std::size_t stelle, std::size_t breite,
                   bool grossEndian = false);

// `n` rounded up to a multiple of four, as both formats align their records.
inline std::size_t auf4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace kelvora::release
