// Runs a real executable to its end and captures what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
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
// Runs the patcher executable at `exe` (a copy, or what a self-update put
// there): directly, or through Wine when the tests run the Windows build.
Lauf fuehreExeAus(const std::string& exe, const std::vector<std::string>& args);
// The program and arguments that start the executable at `exe` as fuehreExeAus
// does: `exe` itself, or Wine with `exe` first (Wine's process is then the
// Windows process itself).
std::pair<std::string, std::vector<std::string>> exeAufruf(const std::string& exe,
                                                           const std::vector<std::string>& args);
// A program the Windows build's tests stand in with (a game, a newer version
// that fails), from the folder KELVORA_TEST_WINDOWS_ATTRAPPEN names.
std::string windowsAttrappe(std::string_view name);
// `pfad` as the patcher under test writes it: unchanged on Linux; for the
// Windows build the same folder through Wine's drive Z:, with backslashes.
std::string patcherPfad(const std::filesystem::path& pfad);
// What a program drew on a terminal, as text: Wine's console draws its lines
// with control sequences (cursor steps for blanks, "\r\n" line ends).
std::string terminalText(std::string_view gezeichnet);
// `text` quoted for the POSIX shell.
std::string shellWort(std::string_view text);
// A loopback address as the patcher under test is given it: unchanged on
// Linux; for the Windows build with "localhost" for "127.0.0.1", because curl's
// Schannel check against a pinned CA matches DNS names only, not IP addresses.
std::string patcherAdresse(std::string adresse);

}  // namespace kelvora::test
