// Starting the new version on Windows: detached, so it lives on when this one ends.
#include "kern/selbstupdate/neustart.hpp"

#include "kern/system/prozess_windows.hpp"

namespace kelvora::kern {

NeustartFn Neustarter(std::vector<std::string> args) {
  return [args = std::move(args)](const std::string& exe) { return starteLosgeloest(exe, args); };
}

}  // namespace kelvora::kern
