// What the player asked the runs of this process to work on: made once from
// the command line and handed unchanged to each run (the console's one run,
// every page command of the window).
#pragma once

#include <string>

#include "kelvora/konstanten.hpp"

namespace kelvora::kern {

struct Laufparameter {
  // Absolute and cleaned; empty: the remembered folder.
  std::string Ordner;
  // Where the manifest is fetched from: the standard address unless another was given.
  std::string ManifestURL = std::string(StandardManifestURL);
  // The settings file; never empty once the command line is read.
  std::string KonfigPfad;
  // Check only: client files and the patcher stay as they are.
  bool NurPruefen = false;
};

}  // namespace kelvora::kern
