// UTF-8 (the core's text) to and from UTF-16 (every Windows call), so no path
// ever passes through the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::kern {

// Invalid UTF-8 becomes U+FFFD; Windows then reports the path as not found.
std::wstring breit(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string schmal(std::wstring_view utf16);

}  // namespace kelvora::kern
