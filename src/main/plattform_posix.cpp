#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string_view>

#include "fenster/dialoge.hpp"
#include "main/plattform.hpp"

namespace kelvora {

std::vector<std::string> argumente(int argc, char** argv) { return {argv + 1, argv + argc}; }

// A process started from a terminal keeps it, and one whose output is
// redirected keeps the file or pipe: there is never a console to attach.
bool konsoleAnbinden() { return false; }

namespace {

constexpr std::string_view Geloescht = " (deleted)";

// Whether `pfad` names the very file this process runs from.
bool istDieseExe(const std::string& pfad) {
  struct stat laufend {};
  struct stat benannt {};
  return stat("/proc/self/exe", &laufend) == 0 && stat(pfad.c_str(), &benannt) == 0 &&
         laufend.st_dev == benannt.st_dev && laufend.st_ino == benannt.st_ino;
}

}  // namespace

std::string exePfad() {
  char puffer[PATH_MAX];
  const ssize_t laenge = readlink("/proc/self/exe", puffer, sizeof puffer - 1);
  if (laenge <= 0) return "";
  std::string roh(puffer, static_cast<std::size_t>(laenge));
  // After a self-update replaced the file this process runs from, the kernel
  // reports its old path with " (deleted)" appended; the executable's path is
  // still the path without it. A file that is really named so is still there.
  if (roh.ends_with(Geloescht) && !istDieseExe(roh)) roh.resize(roh.size() - Geloescht.size());
  std::unique_ptr<char, decltype(&free)> aufgeloest(realpath(roh.c_str(), nullptr), &free);
  return aufgeloest ? std::string(aufgeloest.get()) : roh;
}

// A message box on the desktop; without a display, or without the window's
// libraries, the text goes to standard error.
void zeigeFehler(std::string_view text) { fenster::Meldung(nullptr, text, true); }

}  // namespace kelvora
