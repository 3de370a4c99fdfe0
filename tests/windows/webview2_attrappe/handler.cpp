#include "handler.hpp"

#include "protokoll.hpp"

namespace kelvora::attrappe {
namespace {

// The window thread is the only one that runs handlers and timers.
int tiefe = 0;
bool gemeldet = false;

}  // namespace

ImHandler::ImHandler() {
  if (tiefe++ == 0) gemeldet = false;
}

ImHandler::~ImHandler() { --tiefe; }

bool inEinemHandler() {
  if (tiefe == 0) return false;
  if (!gemeldet) {
    gemeldet = true;
    protokolliere("Nachrichtenschleife im Handler");
  }
  return true;
}

}  // namespace kelvora::attrappe
