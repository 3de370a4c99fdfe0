// Debian's nginx, started by a test on 127.0.0.1 with a configuration of the
// test's own and a certificate from the test CA (see Dienst).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hilfe/dienst.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/test_ca.hpp"

namespace kelvora::test {

class Nginx {
 public:
  // `http` is the body of the http block. In it "{ordner}" stands for the
  // server's own folder, "{zertifikat}" and "{schluessel}" for a certificate
  // for 127.0.0.1 and localhost from `ca` and its key. Waits until every port
  // in `ports` accepts connections.
  Nginx(const TestCA& ca, const std::string& http, const std::vector<int>& ports);

  const std::filesystem::path& ordner() const { return ordner_.pfad(); }
  // One line per request served: "GET /pfad HTTP/2.0|user agent|content encoding|cache status".
  std::string zugriffe() const;

 private:
  TempOrdner ordner_;
  std::unique_ptr<Dienst> dienst_;
};

// `text` with every "{name}" replaced by its value.
std::string setzeEin(std::string text, const std::vector<std::pair<std::string, std::string>>& werte);

}  // namespace kelvora::test
