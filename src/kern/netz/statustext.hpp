// The standard reason phrase of an HTTP status code, for answers that carry
// none (HTTP/2): "404" then reads "404 Not Found", as over HTTP/1.1.
#pragma once

#include <string>

namespace kelvora::kern {

// "<code> <reason>", or the code alone when it has no registered reason.
std::string statusText(int code);

}  // namespace kelvora::kern
