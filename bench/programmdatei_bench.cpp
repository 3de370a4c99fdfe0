// How long the release tool takes to judge an offered program file crafted
// against its reader: an ELF file of about 4 MiB whose 65535 section headers
// all name the same 64 KiB of notes, 4 GiB for a reader that reads every
// section whole. The tool reads the section table once and the notes up to a
// fixed amount; the whole run of "paket" should stay well under a second.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "hilfe/elf_programm.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"

namespace {

using namespace kelvora::test;

void UeberlappendeNotizabschnitte(benchmark::State& state) {
  TempOrdner ordner;
  schreibeDatei(ordner / "kelvora-patcher", elfMitUeberlappendenNotizen());
  schreibeDatei(ordner / "ovhost.txt", "host\n");
  if (fuehreAus(KELVORA_RELEASE_EXE, {"schluessel", "--privat", (ordner / "haupt.key").string()}).code != 0) {
    throw std::runtime_error("kelvora-release schluessel failed");
  }
  for (auto _ : state) {
    // Refused once read: the file carries no version.
    const Lauf lauf =
        fuehreAus(KELVORA_RELEASE_EXE,
                  {"paket", "--privat", (ordner / "haupt.key").string(), "--release", "r", "--ausgabe",
                   (ordner / "aus").string(), "--patcher-linux", (ordner / "kelvora-patcher").string(),
                   "--patcher-linux-version", "1.0.0", (ordner / "ovhost.txt").string()});
    if (lauf.fehler.find("trägt keine eigene Version in sich") == std::string::npos) {
      state.SkipWithError(("unexpected answer: " + lauf.fehler).c_str());
    }
  }
}
BENCHMARK(UeberlappendeNotizabschnitte)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
