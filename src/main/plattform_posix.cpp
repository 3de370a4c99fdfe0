#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "main/plattform.hpp"

namespace kelvora {

// A process started from a terminal keeps it, and one whose output is
// redirected keeps the file or pipe: there is never a console to attach.
bool konsoleAnbinden() { return false; }

std::string exePfad() {
  char puffer[PATH_MAX];
  const ssize_t laenge = readlink("/proc/self/exe", puffer, sizeof puffer - 1);
  if (laenge <= 0) return "";
  const std::string roh(puffer, static_cast<std::size_t>(laenge));
  std::unique_ptr<char, decltype(&free)> aufgeloest(realpath(roh.c_str(), nullptr), &free);
  return aufgeloest ? std::string(aufgeloest.get()) : roh;
}

// Until the window front end exists there is no message box: standard error
// is where a desktop session's log or the calling terminal shows the text.
void zeigeFehler(std::string_view text) { std::cerr << text << std::endl; }

}  // namespace kelvora
