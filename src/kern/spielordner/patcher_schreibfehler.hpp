// The wording of a failed write beside the patcher's own executable.
#pragma once

#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

Fehler patcherSchreibFehler(std::string_view ordner, const Fehler& ursache);

}  // namespace kelvora::kern
