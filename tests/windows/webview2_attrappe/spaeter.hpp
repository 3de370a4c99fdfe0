// Work for the window thread's message loop: a completion handler runs after
// the call that started it has returned, as the real runtime calls back.
#pragma once

#include <functional>

namespace kelvora::attrappe {

// Runs `arbeit` from the calling thread's message loop (a one-shot thread timer).
void spaeter(std::function<void()> arbeit);

}  // namespace kelvora::attrappe
