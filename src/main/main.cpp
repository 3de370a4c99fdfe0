#include <string>
#include <vector>

#include "main/hintergrund.hpp"
#include "main/start.hpp"

int main(int argc, char** argv) {
  const int code = kelvora::starte(std::vector<std::string>(argv + 1, argv + argc));
  kelvora::beendeWennAufraeumenLaeuft(code);
  return code;
}
