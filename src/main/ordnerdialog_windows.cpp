#include "main/plattform.hpp"

namespace kelvora {

// The folder dialog belongs to the window, which this Windows build lacks: a
// console run without --ordner says plainly that no folder is known.
std::function<kern::Resultat<std::string>()> konsolenOrdnerdialog() { return {}; }

}  // namespace kelvora
