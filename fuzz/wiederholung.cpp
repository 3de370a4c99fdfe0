// Without libFuzzer (GCC builds), a harness runs as a plain test: it replays
// every file of the seed folders it is given, then inputs made here that are
// too large to commit, such as the deeply nested JSON that once overflowed the
// stack when a tree of it was freed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse);

namespace {

namespace fs = std::filesystem;

void fuettere(const std::string& eingabe) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(eingabe.data()), eingabe.size());
}

// Arrays or objects nested `tiefe` deep, around a number.
std::string verschachtelt(std::size_t tiefe, bool objekte) {
  std::string text;
  text.reserve(tiefe * 6 + 1);
  for (std::size_t i = 0; i < tiefe; ++i) text += objekte ? "{\"a\":" : "[";
  text += "1";
  text.append(tiefe, objekte ? '}' : ']');
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t anzahl = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> dateien;
    for (const auto& eintrag : fs::directory_iterator(argv[i])) {
      if (eintrag.is_regular_file()) dateien.push_back(eintrag.path());
    }
    std::sort(dateien.begin(), dateien.end());
    for (const auto& datei : dateien) {
      std::ifstream ein(datei, std::ios::binary);
      fuettere(std::string(std::istreambuf_iterator<char>(ein), {}));
      ++anzahl;
    }
  }
  // The settings file of 400,000 "[" and as many "]", a manifest-sized nesting
  // of 32,000 levels, and the depths around the reader's limit.
  for (const std::size_t tiefe : {511u, 512u, 513u, 32000u, 400000u}) {
    for (const bool objekte : {false, true}) {
      fuettere(verschachtelt(tiefe, objekte));
      fuettere(std::string(tiefe, objekte ? '{' : '['));
      anzahl += 2;
    }
  }
  std::printf("%zu inputs replayed\n", anzahl);
  return 0;
}
