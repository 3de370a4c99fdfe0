// Staging a release ZIP of four 64 MiB files, side by side with what the same
// work costs with the standard tools: `unzip` followed by `sha256sum`. Each
// run happens in a child process so its peak memory can be read on its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/spielordner/zip.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kelvora;

// 64 MiB per file. The byte counts below multiply this by 4 files.
constexpr std::int64_t DateiBytes = 64LL << 20;

// Four text-like files, written and hashed in pieces, zipped from disk.
struct Paket {
  fs::path ordner;
  fs::path zip;
  kern::Manifest manifest;

  Paket() {
    std::string muster = (fs::temp_directory_path() / "kelvora-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so muster then holds the name of the folder it
    // created.
    if (mkdtemp(muster.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    ordner = muster;
    fs::create_directory(ordner / "quelle");
    std::mt19937_64 zufall(42);
    std::vector<char> stueck(1 << 20);
    int code = 0;
    zip = ordner / "release.zip";
    zip_t* archiv = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archiv == nullptr) throw std::runtime_error("zip_open failed");
    for (auto name : kern::ErlaubteDateien) {
      fs::path pfad = ordner / "quelle" / name;
      std::ofstream aus(pfad, std::ios::binary);
      kern::Sha256 hash;
      for (std::int64_t geschrieben = 0; geschrieben < DateiBytes; geschrieben += stueck.size()) {
        // Letters 'a' to 'z' from a generator seeded with 42: the same content on every run, and
        // it compresses like text.
        for (auto& c : stueck) c = static_cast<char>('a' + zufall() % 26);
        aus.write(stueck.data(), static_cast<std::streamsize>(stueck.size()));
        hash.fuettere(stueck);
      }
      aus.close();
      // The recorded name, hash and size form the manifest that EntpackeGeprueft is given.
      manifest.Files.push_back({std::string(name), hash.hex(), DateiBytes});
      // libzip reads source files when the archive is closed, so the source files must still exist
      // at zip_close.
      zip_source_t* quelle = zip_source_file(archiv, pfad.c_str(), 0, -1);
      if (zip_file_add(archiv, std::string(name).c_str(), quelle, 0) < 0)
        throw std::runtime_error("zip add failed");
    }
    if (zip_close(archiv) != 0) throw std::runtime_error("zip_close failed");
    // Only after zip_close has read them can the source files go, leaving just release.zip.
    fs::remove_all(ordner / "quelle");
  }
  // Runs at normal exit for the static instance and removes the whole temporary folder.
  ~Paket() { fs::remove_all(ordner); }
};

Paket& paket() {
  static Paket p;
  return p;
}

// Waits for `kind` and returns its peak resident memory in MiB (with that of
// the children it waited for).
double warteUndMiss(pid_t kind) {
  int status = 0;
  rusage nutzung{};
  // A failed wait, a signal or a nonzero exit all throw. ru_maxrss in KiB is divided by 1024 to
  // give MiB.
  if (wait4(kind, &status, 0, &nutzung) != kind || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("child failed");
  }
  return static_cast<double>(nutzung.ru_maxrss) / 1024.0;
}

void neuerZielordner(const fs::path& ziel) {
  // Every run extracts into an empty folder.
  fs::remove_all(ziel);
  fs::create_directory(ziel);
}

void BM_StagingGeprueft(benchmark::State& state) {
  Paket& p = paket();
  fs::path ziel = p.ordner / "ziel";
  double spitze = 0;
  for (auto _ : state) {
    neuerZielordner(ziel);
    pid_t kind = fork();
    if (kind == 0) {
      auto g = kern::EntpackeGeprueft(p.zip.string(), p.manifest, ziel.string());
      // _exit skips exit handlers, so the child does not run Paket's destructor, which would
      // delete the shared folder. Exit code 0 means four files were staged.
      _exit(g.has_value() && g->size() == 4 ? 0 : 1);
    }
    spitze = std::max(spitze, warteUndMiss(kind));
  }
  state.counters["peak_rss_MiB"] = spitze;
  state.SetBytesProcessed(state.iterations() * 4 * DateiBytes);
}

void BM_UnzipUndSha256sum(benchmark::State& state) {
  Paket& p = paket();
  fs::path ziel = p.ordner / "ziel";
  // With &&, sha256sum runs only if unzip succeeded. Its output is discarded, and the measured
  // peak covers sh and the children it waited for.
  std::string befehl = "unzip -q -o '" + p.zip.string() + "' -d '" + ziel.string() + "' && sha256sum '" +
                       ziel.string() + "'/* > /dev/null";
  double spitze = 0;
  for (auto _ : state) {
    neuerZielordner(ziel);
    pid_t kind = fork();
    if (kind == 0) {
      execl("/bin/sh", "sh", "-c", befehl.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails.
      _exit(127);
    }
    spitze = std::max(spitze, warteUndMiss(kind));
  }
  state.counters["peak_rss_MiB"] = spitze;
  state.SetBytesProcessed(state.iterations() * 4 * DateiBytes);
}

// Three fixed iterations in wall-clock time, each one a full staging of the package.
BENCHMARK(BM_StagingGeprueft)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UnzipUndSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
