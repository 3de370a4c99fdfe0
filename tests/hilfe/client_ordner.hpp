// A client folder for installation tests: the four allowed files in four
// different states, their staged new contents, and snapshots of the folder.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hilfe/temp_ordner.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/zip.hpp"

namespace kelvora::test {

// Every entry of a folder: name → content.
using Stand = std::map<std::string, std::string>;
Stand standVon(const std::filesystem::path& ordner);
// The same with every content replaced by its SHA-256: for folders that hold
// executables, which a failed comparison must not print.
Stand abdruck(Stand s);
Stand abdruck(const std::filesystem::path& ordner);

// One client file with what lies beside it.
struct Lage {
  std::optional<std::string> datei = std::nullopt;
  std::optional<std::string> backup = std::nullopt;
  bool marker = false;
  bool operator==(const Lage&) const = default;
};
Lage lageVon(const Stand& s, const std::string& name);
void PrintTo(const Lage& l, std::ostream* aus);

// The mixed folder:
//   ovlex_us.txt  exists, never patched          → this run makes its backup
//   ovrun_us.txt  missing, never patched          → this run makes its marker
//   ovhost.txt    patched before, backup exists   → moved aside while replaced
//   ovstr_us.txt  created before, marker exists   → moved aside while replaced
struct Mischordner {
  explicit Mischordner(const std::filesystem::path& ordner);

  // Writes the staged files and returns them with the matching file states.
  kern::Gestaged stage() const;
  std::vector<kern::DateiStatus> status() const;

  std::filesystem::path ordner;
  Stand vorher;                                 // the folder before any run
  std::map<std::string, std::string> neu;       // name → new content
  std::map<std::string, std::string> alt;       // name → content before this run
  std::map<std::string, std::string> original;  // name → content from before the patcher
};

// The allowed outcomes of each file after a run that stopped anywhere and the
// repair that followed: entirely old or entirely new, its pre-patcher state recorded.
std::vector<Lage> erlaubteLagen(const Mischordner& m, const std::string& name);

}  // namespace kelvora::test
