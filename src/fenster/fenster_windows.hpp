// The state of the one Win32 window and its web view.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <WebView2.h>

#include "fenster/com_windows.hpp"
#include "fenster/lader_windows.hpp"
#include "fenster/zustand.hpp"

namespace kelvora::fenster {

// The private message that drains the queue to the window thread.
inline constexpr UINT wmAusfuehren = WM_APP + 1;

struct Fenster : FensterZustand {
  using FensterZustand::FensterZustand;

  HWND Hauptfenster = nullptr;
  WebView2Lader Lader;
  // The web view's parts, once embedded; window thread only.
  ComZeiger<ICoreWebView2Environment> Umgebung;
  ComZeiger<ICoreWebView2Controller> Controller;
  ComZeiger<ICoreWebView2> WebView;
  // The page was loaded anew after its renderer exited, and a failure of the
  // runtime closes the window; window thread only.
  bool NeuGeladen = false;
  bool Ausgefallen = false;
};

// The current window while it runs; cleared once its command tasks have ended.
extern Fenster* aktiv;

}  // namespace kelvora::fenster
