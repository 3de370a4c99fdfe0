/*
 * Implements the shared fuzz helpers: a check that prints the broken property to stderr and
 * aborts, and a scratch folder for the process, made with mkdtemp on first use and removed at
 * normal exit. leere and inhaltVon work on any folder the harnesses pass in.
 */
#include "pruefe.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kelvora::fuzz {

namespace fs = std::filesystem;

void pruefe(bool bedingung, std::string_view was) {
  if (bedingung) return;
  std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(was.size()), was.data());
  // abort, not exit, so the fuzzer records the input as a crash.
  std::abort();
}

namespace {

struct Ordner {
  std::string pfad;
  Ordner() {
    std::string muster = (fs::temp_directory_path() / "kelvora-fuzz-XXXXXX").string();
    if (mkdtemp(muster.data()) == nullptr) pruefe(false, "mkdtemp failed");
    pfad = muster;
  }
  ~Ordner() {
    std::error_code ignoriert;
    fs::remove_all(pfad, ignoriert);
  }
};

}  // namespace

const std::string& arbeitsordner() {
  // A function-local static: made on the first call and removed by the destructor at exit, with
  // removal errors ignored.
  static const Ordner ordner;
  return ordner.pfad;
}

void leere(const std::string& ordner) {
  for (const auto& eintrag : fs::directory_iterator(ordner)) fs::remove_all(eintrag.path());
}

std::string inhaltVon(const std::string& ordner) {
  std::vector<std::string> namen;
  for (const auto& eintrag : fs::directory_iterator(ordner)) namen.push_back(eintrag.path().filename());
  // Sorted so that comparisons do not depend on the order in which the directory lists its
  // entries.
  std::sort(namen.begin(), namen.end());
  std::string text;
  for (const auto& name : namen) text += name + "\n";
  return text;
}

}  // namespace kelvora::fuzz
