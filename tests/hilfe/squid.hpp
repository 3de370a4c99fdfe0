// Debian's squid, started by a test on 127.0.0.1 with a configuration of the
// test's own (see Dienst); it keeps no cache on disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hilfe/dienst.hpp"
#include "hilfe/temp_ordner.hpp"

namespace kelvora::test {

class Squid {
 public:
  // `regeln` follow the basic settings in squid.conf ("{ordner}" stands for
  // the server's own folder); they name the ports and whom squid serves.
  // Waits until every port in `ports` accepts connections.
  Squid(const std::string& regeln, const std::vector<int>& ports);

  const std::filesystem::path& ordner() const { return ordner_.pfad(); }
  // What squid logged about the requests it served.
  std::string zugriffe() const;

 private:
  TempOrdner ordner_;
  std::unique_ptr<Dienst> dienst_;
};

}  // namespace kelvora::test
