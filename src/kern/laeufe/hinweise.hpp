// Notes for the player before files are replaced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kern/spielordner/dateien.hpp"

namespace kelvora::kern {

// Notes before replacing a login-server list the user may have edited.
std::vector<std::string> hinweiseVorDemErsetzen(std::string_view ordner,
                                                const std::vector<DateiStatus>& dateien);

}  // namespace kelvora::kern
