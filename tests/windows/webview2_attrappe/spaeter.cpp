#include "spaeter.hpp"

#include <windows.h>

#include <map>

#include "handler.hpp"

namespace kelvora::attrappe {
namespace {

std::map<UINT_PTR, std::function<void()>>& offen() {
  static std::map<UINT_PTR, std::function<void()>> arbeiten;
  return arbeiten;
}

void CALLBACK faellig(HWND, UINT, UINT_PTR id, DWORD) {
  // Inside a handler of the host the work waits: the timer fires again.
  if (inEinemHandler()) return;
  KillTimer(nullptr, id);
  auto it = offen().find(id);
  if (it == offen().end()) return;
  std::function<void()> arbeit = std::move(it->second);
  offen().erase(it);
  ImHandler handler;
  arbeit();
}

}  // namespace

void spaeter(std::function<void()> arbeit) {
  const UINT_PTR id = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, faellig);
  if (id != 0) offen()[id] = std::move(arbeit);
}

}  // namespace kelvora::attrappe
