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

}  // namespace kelvora::test
