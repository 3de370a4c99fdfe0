#include <string>
#include <vector>

#include "main/start.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kelvora::starte(args);
}
