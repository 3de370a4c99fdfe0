// What a publisher tells the players about a release or a patcher version:
// plain text of bounded length that the window and the console show as it is.
#pragma once

#include <cstdint>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Code points a text may have; a few paragraphs.
inline constexpr std::int64_t MaxNeuigkeitenZeichen = 2000;

// Fails unless `text` is plain text a player can read as it stands: at most
// MaxNeuigkeitenZeichen printable code points and line feeds, and no angle
// brackets, which would read as markup. `was` names the text in the message
// ("Hinweise", "Patcher-Hinweise").
Status PruefeNeuigkeiten(std::string_view text, std::string_view was);

}  // namespace kelvora::kern
