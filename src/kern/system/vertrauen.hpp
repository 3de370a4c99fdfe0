// Which roots an HTTPS connection trusts. Verification is always on.
#pragma once

#include <curl/curl.h>

namespace kelvora::kern {

// Sets the trust of `e`: the system's roots, or those the environment names.
void setzeVertrauen(CURL* e);

}  // namespace kelvora::kern
