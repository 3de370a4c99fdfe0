// The handler of the page's scheme in the web view.
#pragma once

#include "fenster/gtkapi_gtk.hpp"

namespace kelvora::fenster {

// Answers one request of the page's scheme (window thread).
void anfrage(WebKitURISchemeRequest* req, gpointer daten);

}  // namespace kelvora::fenster
