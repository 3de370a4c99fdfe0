// The core's messages and download progress on their way to the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "steuerung/steuerung.hpp"

namespace kelvora::steuerung {

using Senke = std::function<void(const Fortschritt&)>;

// Each message becomes a record with the text and both numbers 0; nothing is
// sent without a sink.
std::function<void(const std::string&)> meldungAn(Senke senke);

// Download progress for one run, thinned out to one report per whole percent:
// the first report always goes out, then one per new percentage, and the final
// one (loaded = total) always. Reports without a known total are dropped.
std::function<void(std::int64_t, std::int64_t)> gedrosseltAn(Senke senke);

}  // namespace kelvora::steuerung
