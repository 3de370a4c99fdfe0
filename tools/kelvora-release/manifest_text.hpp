// The manifest as the tool writes it, and the patchers' own judgement of it.
#pragma once

#include <string>
#include <string_view>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

// The JSON text of `m`, indented, ending in a line feed.
std::string manifestText(const kern::Manifest& m);

// `text` as the patchers of both systems read it, with both offers: each
// system's patcher judges the manifest and its own offer, and fails with its
// own message. The minimum version is compared with `eigene`.
kern::Resultat<kern::Manifest> liesWieDiePatcher(std::string_view text, std::string_view eigene);

// Fails with the patchers' own message when one of them would reject `text`.
// A minimum version above any patcher's version is the publisher's choice and
// is accepted; the rest of the document must still pass.
kern::Status pruefeWiePatcher(std::string_view text);

}  // namespace kelvora::release
