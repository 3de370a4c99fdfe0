// Hashing throughput of client files, the bulk of a check run's time.
#include <benchmark/benchmark.h>

#include <string>

#include "hilfe/temp_ordner.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/hash_datei.hpp"

namespace {

// Each run hashes one file of state.range(0) bytes of 'x', which is written once before the timed
// loop. 64 << 10 is 64 KiB and 16 << 20 is 16 MiB.
void HashDateiDurchsatz(benchmark::State& state) {
  kelvora::test::TempOrdner tmp;
  const std::string pfad = (tmp / "ovstr_us.txt").string();
  const std::string inhalt(static_cast<std::size_t>(state.range(0)), 'x');
  kelvora::test::schreibeDatei(pfad, inhalt);
  for (auto _ : state) {
    auto h = kelvora::kern::HashDatei(pfad);
    if (!h) state.SkipWithError(h.error().text().c_str());
    benchmark::DoNotOptimize(h);
  }
  // Throughput is iterations times file size, so 10 iterations of the 16 MiB case count as 160
  // MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(HashDateiDurchsatz)->Arg(64 << 10)->Arg(16 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
