#include "hilfe/vertrauen.hpp"

#include <cstdlib>

#include "hilfe/temp_ordner.hpp"

namespace kelvora::test {

const TestCA& vertrauteTestCA() {
  static const TempOrdner ordner;
  static const TestCA ca = [] {
    TestCA neu;
    neu.vertraue(ordner / "ca.pem");
    // Traffic of the tests stays on this machine even where a proxy is configured.
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    return neu;
  }();
  return ca;
}

}  // namespace kelvora::test
