// Starting the game from the client folder, without waiting for it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// The game as it is about to be started.
struct Spielstart {
  std::string Programm;
  std::vector<std::string> Argumente;
  std::string Ordner;  // working folder; the environment is inherited
};
// Starts the prepared game process without waiting for it.
using Starter = std::function<Status(const Spielstart&)>;

// The game program's one argument.
inline constexpr std::string_view SpielArgument = "patchme";

// Starts "ovgame.exe patchme" in `ordner`; an absent `start` uses the default starter.
Status StarteSpiel(std::string_view ordner, const Starter& start = {});
// The default starter of this platform.
Status standardStarter(const Spielstart& s);

}  // namespace kelvora::kern
