// Runs a real executable to its end and captures what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvora::test {

struct Lauf {
  int code = -1;  // exit code; -1 when the process did not exit normally
  std::string aus;
  std::string fehler;
};

// Starts `programm` with `args` in `ordner` (the current folder when empty),
// with standard input closed, and waits for it.
Lauf fuehreAus(const std::string& programm, const std::vector<std::string>& args,
               const std::filesystem::path& ordner = {});

// The Windows build of the patcher when KELVORA_TEST_WINDOWS_PATCHER names it
// (scripts/test-windows): the tests of the console then run it through Wine
// (KELVORA_TEST_WINE) in place of the Linux one.
bool windowsPatcher();
// Runs the patcher under test: `linuxExe`, or the Windows build through Wine.
Lauf fuehrePatcherAus(const std::string& linuxExe, const std::vector<std::string>& args);
// `pfad` as the patcher under test writes it: unchanged on Linux; for the
// Windows build the same folder through Wine's drive Z:, with backslashes.
std::string patcherPfad(const std::filesystem::path& pfad);
// A loopback address as the patcher under test is given it: unchanged on
// Linux; for the Windows build with "localhost" for "127.0.0.1", because curl's
// Schannel check against a pinned CA matches DNS names only, not IP addresses.
std::string patcherAdresse(std::string adresse);

}  // namespace kelvora::test
