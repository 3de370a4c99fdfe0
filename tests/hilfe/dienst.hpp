// A server program of the system (Debian's nginx or squid) started by a test
// on 127.0.0.1: in a folder of its own that holds its configuration, pid,
// logs and temporary files, never as a system service. It runs in the
// foreground in a process group of its own, which goes with the object or
// with the test program.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hilfe/hintergrundlauf.hpp"
#include "hilfe/temp_ordner.hpp"

namespace kelvora::test {

// A port on 127.0.0.1 that was free a moment ago.
int freierPort();

class Dienst {
 public:
  // Starts `programm` (a full path) with `args`, its output
  // into `protokoll`, and waits until every port in `ports` accepts a
  // connection; throws, with the end of the log, when it ends before that or
  // takes longer than a few seconds.
  Dienst(const std::string& programm, const std::vector<std::string>& args, const std::vector<int>& ports,
         const std::filesystem::path& protokoll);
  ~Dienst();
  Dienst(const Dienst&) = delete;
  Dienst& operator=(const Dienst&) = delete;

 private:
  void beende();

  std::unique_ptr<Hintergrundlauf> lauf_;
};

// A folder a service that drops root's rights (to nobody, to proxy) may read:
// the temporary folder and every folder above the files it serves.
void freigebenZumLesen(const std::filesystem::path& ordner);

// The content of a service's log, empty while it has written none.
std::string leseWennDa(const std::filesystem::path& pfad);

}  // namespace kelvora::test
