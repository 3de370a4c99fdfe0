// A program that runs beside the test, as a player's window does: started
// with some variables added to the test's environment, in a process group of
// its own that is killed when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::test {

class Hintergrundlauf {
 public:
  // Its output goes to `ausgabe` (appended), by default nowhere.
  Hintergrundlauf(const std::string& programm, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& umgebung,
                  const std::string& ausgabe = "/dev/null");
  ~Hintergrundlauf();
  Hintergrundlauf(const Hintergrundlauf&) = delete;
  Hintergrundlauf& operator=(const Hintergrundlauf&) = delete;

  // The exit code once the program has ended within `frist`; none while it
  // still runs (or when it did not exit normally: -1).
  std::optional<int> warteAufEnde(std::chrono::seconds frist);
  // Kills the program itself, as a player's power cut or task manager would;
  // what it started lives on until the object goes.
  void toete();
  // The process, which leads its group.
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

}  // namespace kelvora::test
