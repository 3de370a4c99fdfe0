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

// Called once the run is over. Lets the first attempt and an attempt under way
// finish (a few file operations, so a lock or a removal is never cut off
// half-way), but never waits out the pauses between attempts: when the
// clean-up is still going after that, the process ends at once with `code`,
// after flushing the standard streams, and no static object is destroyed
// under the clean-up. Returns when the clean-up is over.
void beendeWennAufraeumenLaeuft(int code);

}  // namespace kelvora
