// The manifest as the tool writes it, and the patcher's own judgement of it.
#pragma once

#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// The JSON text of `m`, indented, ending in a line feed.
std::string manifestText(const kern::Manifest& m);

// Fails with the patcher's own message when it would reject `text`. A minimum
// version above this build's patcher version is the publisher's choice and is
// accepted; the rest of the document must still pass.
kern::Status pruefeWiePatcher(const std::string& text, const kern::Manifest& m);

}  // namespace kelvora::release
