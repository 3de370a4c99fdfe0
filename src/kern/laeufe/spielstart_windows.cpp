// The game on Windows: started with CreateProcessW in its own folder, detached,
// so it outlives the patcher.
#include "kern/laeufe/spielstart.hpp"
#include "kern/system/prozess_windows.hpp"

namespace kelvora::kern {

Status standardStarter(const Spielstart& s) { return starteLosgeloest(s.Programm, s.Argumente, s.Ordner); }

}  // namespace kelvora::kern
