// The start sequence's needs on Windows: the wide command line, a console for
// console runs, the executable's path and a message box.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "kern/grundlagen/utf16_windows.hpp"
#include "main/konsolenpuffer_windows.hpp"
#include "main/plattform.hpp"

namespace kelvora {

std::vector<std::string> argumente(int, char**) {
  // main's narrow arguments went through the ANSI code page; the wide command
  // line keeps every character.
  int anzahl = 0;
  wchar_t** liste = CommandLineToArgvW(GetCommandLineW(), &anzahl);
  std::vector<std::string> args;
  for (int i = 1; liste != nullptr && i < anzahl; ++i) args.push_back(kern::schmal(liste[i]));
  LocalFree(liste);
  return args;
}

namespace {

bool hatAusgabe() {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void anKonsoleBinden() {
  // Only the standard streams that have nowhere to go are moved to the console.
  FILE* f = nullptr;
  if (!hatAusgabe()) {
    (void)freopen_s(&f, "CONOUT$", "w", stdout);
    (void)freopen_s(&f, "CONOUT$", "w", stderr);
  }
  const HANDLE ein = GetStdHandle(STD_INPUT_HANDLE);
  if (ein == nullptr || ein == INVALID_HANDLE_VALUE) (void)freopen_s(&f, "CONIN$", "r", stdin);
  std::cout.clear();
  std::cerr.clear();
  std::cin.clear();
}

// A stream that ends in a console gets whole characters there; into a file or
// pipe its bytes go unchanged.
void schreibeGanzeZeichen(std::ostream& strom, FILE* datei) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(datei)));
  if (!istKonsole(h)) return;
  strom.flush();
  // Never destroyed: the standard streams flush into it until the process ends.
  strom.rdbuf(new Konsolenpuffer(h));
}

}  // namespace

bool konsoleAnbinden() {
  bool neu = false;
  // Output into a file or pipe stays there; a run from a console window
  // writes into that window; a run from the desktop gets a window of its own.
  if (!hatAusgabe()) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      anKonsoleBinden();
    } else if (AllocConsole()) {
      anKonsoleBinden();
      neu = true;
    }
  }
  // The texts are UTF-8 and lines end in "\n" alone, as on every system.
  SetConsoleOutputCP(CP_UTF8);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
  schreibeGanzeZeichen(std::cout, stdout);
  schreibeGanzeZeichen(std::cerr, stderr);
  return neu;
}

std::string exePfad() {
  std::wstring puffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, puffer.data(), static_cast<DWORD>(puffer.size()));
    if (n == 0) return "";
    if (n < puffer.size()) return kern::schmal({puffer.data(), n});
    puffer.resize(puffer.size() * 2);
  }
}

void zeigeFehler(std::string_view text) {
  // Started from a console or with its output redirected, the text goes there;
  // started from the desktop, into a message box.
  if (hatAusgabe() && GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN) {
    (void)_setmode(_fileno(stderr), _O_BINARY);
    std::cerr << text << std::endl;
    return;
  }
  MessageBoxW(nullptr, kern::breit(text).c_str(), L"Kelvora-Patcher", MB_OK | MB_ICONERROR);
}

}  // namespace kelvora
