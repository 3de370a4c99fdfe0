// Lower-casing with Unicode's case mapping, independent of the process locale,
// for comparing folder names the way the file system does.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::kern {

// Every code point of `text` lower-cased; an invalid UTF-8 byte becomes U+FFFD.
std::u32string kleinschrift(std::string_view text);

}  // namespace kelvora::kern
