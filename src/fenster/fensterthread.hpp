// The window thread: the one thread that may touch the window and its web
// view. Work for it is queued from any task; each system's host drains the
// queue there (fensterthread_gtk.cpp, fensterthread_windows.cpp).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::fenster {

// Queues `fn` for the window thread; callable from any task, never waits.
void imFensterThread(std::function<void()> fn);

// Calls the page function `funktion` with the JSON value `json` (already
// encoded with the program's escaping), on the window thread.
void sende(std::string_view funktion, std::string json);

// Closes the window; window thread only; only the first call does anything.
void schliesse();

// Runs `arbeit` on the window thread and waits for its result; for the
// callbacks that background tasks call but that belong on the window thread.
// When the window thread has ended first, the result is an error.
inline kern::Status imFensterThreadWarten(std::function<kern::Status()> arbeit) {
  auto versprechen = std::make_shared<std::promise<kern::Status>>();
  auto zukunft = versprechen->get_future();
  // The closure holds the only reference: dropped unrun, it breaks the promise.
  imFensterThread([versprechen = std::move(versprechen), arbeit = std::move(arbeit)] {
    versprechen->set_value(arbeit());
  });
  try {
    return zukunft.get();
  } catch (const std::future_error&) {
    return kern::Fehler::neu("das Patcher-Fenster ist schon geschlossen");
  }
}

}  // namespace kelvora::fenster
