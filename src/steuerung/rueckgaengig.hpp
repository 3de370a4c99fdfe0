// Undo from the page.
#pragma once

#include "steuerung/befehl.hpp"

namespace kelvora::steuerung {

// "rueckgaengig": restores the client files from before the patcher. Never cancelled.
Ausgang rueckgaengig(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf);

}  // namespace kelvora::steuerung
