// Closing a window the way a desktop does: the window manager's close
// request (WM_DELETE_WINDOW), sent straight to the window with that title.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace kelvora::test {

// Sends the close request to the top-level window titled `titel` on the X
// display `anzeige`; false when no such window exists.
bool bitteSchliessen(const std::string& anzeige, const std::string& titel);

// True while a top-level window titled `titel` exists on `anzeige`.
bool fensterDa(const std::string& anzeige, const std::string& titel);

// The colour (red, green, blue) of the pixel at `x`, `y` inside the top-level
// window titled `titel`; nothing when there is no such window.
std::optional<std::array<int, 3>> bildpunkt(const std::string& anzeige, const std::string& titel, int x,
                                            int y);

}  // namespace kelvora::test
