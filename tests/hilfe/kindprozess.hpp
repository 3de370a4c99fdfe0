// Work in a real child process: for locks that must exclude other processes,
// and for access checks as an unprivileged user (root ignores file modes).
#pragma once

#include <sys/types.h>

#include <expected>
#include <functional>
#include <string>

namespace kelvora::test {

// A forked child that runs `arbeit` and exits. Its answer comes through a pipe.
class Kind {
 public:
  explicit Kind(std::function<std::string()> arbeit);
  ~Kind();  // kills the child if it still runs
  Kind(const Kind&) = delete;
  Kind& operator=(const Kind&) = delete;

  // Waits for the child's end and returns everything it wrote.
  std::string antwort();
  // The exit status as waitpid reports it (after antwort()).
  int status() const { return status_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int lesen_ = -1;
  int status_ = 0;
};

// Runs `arbeit` in a child process as the user and group nobody (65534) with
// no supplementary groups, and returns its answer. That needs root; the error
// names why it was not possible, for the test to skip with.
std::expected<std::string, std::string> alsUnprivilegiert(std::function<std::string()> arbeit);

}  // namespace kelvora::test
