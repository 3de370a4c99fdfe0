#include <string>
#include <vector>

#include "main/hintergrund.hpp"
#include "main/plattform.hpp"
#include "main/start.hpp"

int main(int argc, char** argv) {
  const int code = kelvora::starte(kelvora::argumente(argc, argv));
  kelvora::beendeWennAufraeumenLaeuft(code);
  return code;
}
