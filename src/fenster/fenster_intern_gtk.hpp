// The state of the one window and what its parts share: the queue to the
// window thread, sending scripts to the page, closing.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "fenster/gtkapi_gtk.hpp"
#include "fenster/warteschlange.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::fenster {

// The page's background colour (red, green, blue), which the window and the
// web view show until the page paints.
inline constexpr int seitenHintergrund[3] = {15, 18, 24};

struct Fenster {
  Fenster(steuerung::Steuerung& s, kern::Kontext c) : st(s), ctx(std::move(c)) {}

  GtkWidget* hwnd = nullptr;
  WebKitWebView* chromium = nullptr;
  // Window thread only: the content filter is in place, so the page may load;
  // and a WebDriver asked for the page before that.
  bool seiteFrei = false;
  bool seiteGewuenscht = false;
  // What the page's bridge puts in front of every message (see brueckenSkript).
  std::string brueckenSchluessel;
  // Window thread only: the page was loaded again after its process went
  // away; the window failed and closes.
  bool neuGeladen = false;
  bool gescheitert = false;
  steuerung::Steuerung& st;
  // Every page command runs under it; cancelled when the window run ends.
  kern::Kontext ctx;
  Warteschlange warteliste;
  // Page commands being processed on background tasks.
  std::atomic<int> laeuft{0};
  // Closing was asked for while commands ran; close when `laeuft` reaches 0.
  std::atomic<bool> schliessen{false};
  // Closing has started; set exactly once.
  std::atomic<bool> zu{false};
  // The failure to answer a page request has been reported; set exactly once.
  std::atomic<bool> ohneAntwort{false};
};

// The current window; set before the window exists and never cleared, so
// tasks that outlive the window still find its (closed) state.
extern Fenster* aktiv;

// Queues `fn` for the window thread; callable from any task, never waits.
void imFensterThread(std::function<void()> fn);

// Calls the page function `funktion` with the JSON value `json` (already
// encoded with the program's escaping), on the window thread.
void sende(std::string_view funktion, std::string json);

// Closes the window; window thread only; only the first call does anything.
void schliesse();

// Creates the web view inside the window and loads the page (window thread).
kern::Status erzeugeWebView(Fenster& f);

}  // namespace kelvora::fenster
