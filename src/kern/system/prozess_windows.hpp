// Starting processes on Windows, shared by the game start, the probe and the
// restart: the command line is quoted so that the child's CommandLineToArgvW
// (and the C runtime) reads back exactly the given arguments.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// `programm` and `argumente` as one command line.
std::wstring befehlszeile(const std::string& programm, const std::vector<std::string>& argumente);

// How a child starts: its working folder ("" = this one's), creation flags,
// and its standard handles (none given = it inherits nothing).
struct Prozessstart {
  std::string Ordner;
  DWORD Flags = 0;
  HANDLE Eingabe = nullptr;
  HANDLE Ausgabe = nullptr;
};

// Starts `programm`; the caller closes both handles of the result.
Resultat<PROCESS_INFORMATION> starteProzess(const std::string& programm,
                                            const std::vector<std::string>& argumente,
                                            const Prozessstart& wie);

// Starts `programm` detached from this process's console and process group,
// so it lives on when this one ends.
Status starteLosgeloest(const std::string& programm, const std::vector<std::string>& argumente,
                        const std::string& ordner = "");

}  // namespace kelvora::kern
