// The web view in the GTK window.
#pragma once

#include "fenster/fenster_gtk.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::fenster {

// Creates the web view inside the window and loads the page (window thread).
kern::Status erzeugeWebView(Fenster& f);

}  // namespace kelvora::fenster
