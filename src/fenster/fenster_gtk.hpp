// The state of the one GTK window.
#pragma once

#include <string>

#include "fenster/gtkapi_gtk.hpp"
#include "fenster/zustand.hpp"

namespace kelvora::fenster {

struct Fenster : FensterZustand {
  using FensterZustand::FensterZustand;

  GtkWidget* Hauptfenster = nullptr;
  WebKitWebView* WebView = nullptr;
  // Window thread only: the content filter is in place, so the page may load;
  // and a WebDriver asked for the page before that.
  bool SeiteFrei = false;
  bool SeiteGewuenscht = false;
  // What the page's bridge puts in front of every message (see brueckenSkript).
  std::string BrueckenSchluessel;
  // Window thread only: the page was loaded again after its process went
  // away; the window failed and closes.
  bool NeuGeladen = false;
  bool Gescheitert = false;
};

// The current window while it runs; cleared once its command tasks have ended.
extern Fenster* aktiv;

}  // namespace kelvora::fenster
