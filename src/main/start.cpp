#include "main/start.hpp"

#include <cstdio>

#include "kelvora/konstanten.hpp"

namespace kelvora {

int starte(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-version")) {
    std::printf("Kelvora-Patcher %.*s\n", static_cast<int>(kern::PatcherVersion.size()), kern::PatcherVersion.data());
    return 0;
  }
  std::fputs("FEHLER: noch nicht gebaut\n", stdout);
  return 2;
}

}  // namespace kelvora
