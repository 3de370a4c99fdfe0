// The WebView2 web view in the Win32 window.
#pragma once

#include "fenster/fenster_windows.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::fenster {

// Creates the web view inside the window and loads the page (window thread).
kern::Status erzeugeWebView(Fenster& f);

// The web view's size follows the window's client area.
void passeGroesseAn(Fenster& f);

}  // namespace kelvora::fenster
