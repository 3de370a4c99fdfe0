// A large download over loopback HTTPS: our downloader against `curl -o` of
// the same file from the same server, with throughput and peak memory side by
// side. The file is generated on disk and served from disk, so nothing in this
// process holds it in memory; the downloader's peak must stay flat.
//
// Size in MiB from KELVORA_BENCH_MIB (default 256).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hilfe/https_server.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/vertrauen.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/schreibziel.hpp"

// Passed to posix_spawnp so that curl inherits this process's environment.
extern char** environ;

namespace {

using kelvora::kern::Datei;
using kelvora::kern::Kontext;
using kelvora::kern::Lader;
using kelvora::kern::Status;

std::int64_t bytesAusUmgebung() {
  const char* mib = std::getenv("KELVORA_BENCH_MIB");
  // The value is read as MiB and shifted into bytes: the default 256 gives 268435456. Text that
  // atoll cannot parse gives 0.
  return (mib != nullptr ? std::atoll(mib) : 256) << 20;
}

// Peak resident memory of this process since the last reset, in KiB.
long spitzeKiB() {
  std::ifstream status("/proc/self/status");
  std::string zeile;
  while (std::getline(status, zeile)) {
    // The line reads like "VmHWM:   1234 kB". atol skips the spaces after the six-character prefix
    // and stops at " kB". -1 means the line was not found.
    if (zeile.starts_with("VmHWM:")) return std::atol(zeile.c_str() + 6);
  }
  return -1;
}

// On Linux, writing "5" to clear_refs resets the VmHWM peak to the current resident size, so every
// download is measured from its own start.
void spitzeZuruecksetzen() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Members are initialised in declaration order. ordner must come before the three paths built from
// it, and the server is running before the constructor body registers its route.
struct Umgebung {
  kelvora::test::TempOrdner ordner;
  std::string quelle = (ordner / "gross.zip").string();
  std::string ziel = (ordner / "ziel.zip").string();
  std::string caDatei = (ordner / "ca.pem").string();
  Datei erwartet;
  kelvora::test::HttpsServer server{kelvora::test::vertrauteTestCA()};

  Umgebung() {
    // Size has to be set before erzeugeQuelle, because its loop stops at it. The empty hash field
    // is filled in there.
    erwartet = {"gross.zip", "", bytesAusUmgebung()};
    std::ofstream(caDatei) << kelvora::test::vertrauteTestCA().pem();
    erzeugeQuelle();
    server.server().Get("/gross.zip", [this](const httplib::Request&, httplib::Response& res) {
      // Each request opens its own descriptor. It is shared by the provider and the release
      // callback, which closes it when the response is done.
      auto fd = std::make_shared<int>(::open(quelle.c_str(), O_RDONLY | O_CLOEXEC));
      res.set_content_provider(
          static_cast<std::size_t>(erwartet.Size), "application/zip",
          [fd](std::size_t offset, std::size_t laenge, httplib::DataSink& sink) {
            std::vector<char> puffer(std::min<std::size_t>(laenge, 1 << 16));
            // pread at the requested offset leaves no shared file position between requests, and
            // each call buffers at most 64 KiB. Returning false, at end of file, on a read error
            // or on a failed sink write, ends the response.
            const ssize_t n = ::pread(*fd, puffer.data(), puffer.size(), static_cast<off_t>(offset));
            return n > 0 && sink.write(puffer.data(), static_cast<std::size_t>(n));
          },
          [fd](bool) { ::close(*fd); });
    });
    // The server starts only after the route is registered.
    server.starte();
  }

  // The file is written in 1 MiB blocks (1 << 17 words of 8 bytes) from a generator seeded with
  // 42, so every run gets the same content. The hash is fed the exact bytes written.
  void erzeugeQuelle() {
    std::ofstream aus(quelle, std::ios::binary);
    kelvora::kern::Sha256 hash;
    std::mt19937_64 zufall(42);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::int64_t geschrieben = 0; geschrieben < erwartet.Size; geschrieben += 1 << 20) {
      for (auto& w : block) w = zufall();
      const std::span<const char> bytes(reinterpret_cast<const char*>(block.data()), 1 << 20);
      aus.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      hash.fuettere(bytes);
    }
    erwartet.SHA256 = hash.hex();
  }
};

Umgebung& umgebung() {
  // A function-local static, so both benchmarks share one file and one server, built on first use.
  static Umgebung u;
  return u;
}

void ladeMitLader(benchmark::State& state) {
  Umgebung& u = umgebung();
  const Lader lader;
  long spitze = 0;
  long grund = 0;
  for (auto _ : state) {
    // Truncated each iteration, so every download starts from an empty file.
    const int fd = ::open(u.ziel.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    spitzeZuruecksetzen();
    // grund is the resident level just after the reset and before the download, reported as
    // vorher_MiB beside the peak.
    grund = std::max(grund, spitzeKiB());
    const Status r = lader.LadeZip(Kontext::hintergrund(), u.server.adresse("/gross.zip"), u.erwartet,
                                   kelvora::kern::schreibeIn(fd, u.ziel), nullptr);
    // The peak includes the loopback server's work, because the server runs in this process.
    spitze = std::max(spitze, spitzeKiB());
    ::close(fd);
    if (!r) state.SkipWithError(r.error().text().c_str());
  }
  state.SetBytesProcessed(state.iterations() * u.erwartet.Size);
  state.counters["spitze_MiB"] = static_cast<double>(spitze) / 1024.0;
  state.counters["vorher_MiB"] = static_cast<double>(grund) / 1024.0;
  state.SetLabel("peak RSS of this process, loopback server included");
}

void ladeMitCurl(benchmark::State& state) {
  Umgebung& u = umgebung();
  const std::string adresse = u.server.adresse("/gross.zip");
  long spitze = 0;
  for (auto _ : state) {
    // --fail turns an HTTP error status into a nonzero exit. -sS hides progress but still prints
    // errors.
    std::vector<std::string> argumente = {"curl",    "-sS", "--fail", "--http1.1", "--cacert",
                                          u.caDatei, "-o",  u.ziel,   adresse};
    std::vector<char*> argv;
    // argv points into the strings of argumente, so argumente must outlive the spawn.
    for (auto& a : argumente) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks curl up on PATH. A failure marks the benchmark skipped and leaves the
    // loop.
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl not found");
      break;
    }
    int status = 0;
    rusage nutzung{};
    ::wait4(pid, &status, 0, &nutzung);
    // For the reaped child, ru_maxrss is curl's own peak, in KiB on Linux, kept apart from this
    // process.
    spitze = std::max(spitze, nutzung.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * u.erwartet.Size);
  state.counters["spitze_MiB"] = static_cast<double>(spitze) / 1024.0;
  state.SetLabel("peak RSS of the curl process");
}

// Three fixed iterations in wall-clock time, since each one moves the whole file.
BENCHMARK(ladeMitLader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ladeMitCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
