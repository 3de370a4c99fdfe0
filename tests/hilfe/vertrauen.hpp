// The process-wide test CA: made once, trusted through SSL_CERT_FILE, and no
// proxy for the loopback server.
#pragma once

#include "hilfe/test_ca.hpp"

namespace kelvora::test {

const TestCA& vertrauteTestCA();

}  // namespace kelvora::test
