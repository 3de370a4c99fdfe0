// The clean-up beside the executable after a self-update, on a background
// task that never delays the run and never keeps the process from ending.
#pragma once

#include <string>

namespace kelvora {

// Removes, on a thread of its own, what a self-update left beside `exe`: up to
// 60 attempts, 500 ms apart, stopping at the first success. Nothing for an empty path.
void raeumeImHintergrundAuf(const std::string& exe);

// True while a background clean-up still runs.
bool aufraeumenLaeuft();

// Ends the process at once with `code` when a background clean-up still runs
// (after flushing the standard streams), so the process never waits for it and
// no static object is destroyed under it; returns otherwise.
void beendeWennAufraeumenLaeuft(int code);

}  // namespace kelvora
