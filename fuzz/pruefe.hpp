// What the fuzz harnesses share: a property check that stops the run loudly,
// and a private folder for harnesses that work on real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::fuzz {

// Stops the process with `was` when `bedingung` does not hold. A failed
// property is a finding, exactly like a crash.
void pruefe(bool bedingung, std::string_view was);

// The fuzzer's bytes as text.
inline std::string_view alsText(const std::uint8_t* daten, std::size_t groesse) {
  return {reinterpret_cast<const char*>(daten), groesse};
}

// A folder of this process, made on first use and removed at exit.
const std::string& arbeitsordner();

// Removes everything inside `ordner`, keeping the folder itself.
void leere(const std::string& ordner);

// The names of the entries in `ordner`, sorted.
std::string inhaltVon(const std::string& ordner);

}  // namespace kelvora::fuzz
