// The core's messages and download progress on their way to the page.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "steuerung/steuerung.hpp"

namespace kelvora::steuerung {

using Senke = std::function<void(const Fortschritt&)>;

// Each message becomes a record with the text and both numbers 0; nothing is
// sent without a sink.
std::function<void(const std::string&)> meldungAn(Senke senke);

using Uhr = std::function<std::chrono::steady_clock::time_point()>;

// Download progress for one run, thinned out to one report per whole percent:
// the first report always goes out, then one per new percentage, and the final
// one (loaded = total) always. Reports without a known total are dropped. Each
// carries the rate and the time left once they can be told, measured from
// every report of the core by `uhr` from the first one on.
std::function<void(std::int64_t, std::int64_t)> gedrosseltAn(
    Senke senke, Uhr uhr = [] { return std::chrono::steady_clock::now(); });

}  // namespace kelvora::steuerung
