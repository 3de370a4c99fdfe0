// The start sequence's needs on Windows: the wide command line, a console for
// console runs, the executable's path and a message box.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "fenster/dialoge.hpp"
#include "kern/grundlagen/unvergaenglich.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/systemfunktion_windows.hpp"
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

// Output that already goes into a file or pipe; a console, the NUL device or
// no handle at all (a start from the desktop) do not count.
bool ausgabeUmgeleitet() {
  const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  const DWORD art = GetFileType(h);
  return art == FILE_TYPE_DISK || art == FILE_TYPE_PIPE;
}

// The console becomes standard output, standard error and standard input,
// whatever they were. Read and write access: asking a console for its mode
// needs both.
void anKonsoleBinden() {
  const auto oeffne = [](const wchar_t* geraet) {
    return CreateFileW(geraet, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };
  const HANDLE aus = oeffne(L"CONOUT$");
  if (aus != INVALID_HANDLE_VALUE) {
    SetStdHandle(STD_OUTPUT_HANDLE, aus);
    SetStdHandle(STD_ERROR_HANDLE, aus);
  }
  const HANDLE ein = oeffne(L"CONIN$");
  if (ein != INVALID_HANDLE_VALUE) SetStdHandle(STD_INPUT_HANDLE, ein);
}

// `strom` writes through `puffer` from now on.
void umleiten(std::ostream& strom, std::streambuf& puffer) {
  strom.flush();
  strom.rdbuf(&puffer);
  strom.clear();
}

// The standard streams that end in a console read and write it directly, in
// whole characters. The C runtime's own streams cannot serve: in a program
// started from the desktop they have no handle behind them, and a console
// that got them later is not theirs. Files and pipes stay with the runtime.
// Run once a process; the buffers are never destroyed: the runtime still
// flushes the streams while static objects go.
void streamsAnKonsole() {
  const HANDLE aus = GetStdHandle(STD_OUTPUT_HANDLE);
  if (istKonsole(aus)) {
    static kern::Unvergaenglich<Konsolenpuffer> puffer(aus);
    umleiten(std::cout, *puffer);
  }
  const HANDLE fehler = GetStdHandle(STD_ERROR_HANDLE);
  if (istKonsole(fehler)) {
    static kern::Unvergaenglich<Konsolenpuffer> puffer(fehler);
    umleiten(std::cerr, *puffer);
  }
  const HANDLE ein = GetStdHandle(STD_INPUT_HANDLE);
  if (istKonsole(ein)) {
    static kern::Unvergaenglich<Konsoleneingabe> puffer(ein);
    std::cin.rdbuf(&*puffer);
    std::cin.clear();
  }
}

}  // namespace

bool konsoleAnbinden() {
  bool neu = false;
  // Output into a file or pipe stays there; a run from a console window
  // writes into that window; a run from the desktop gets a window of its own.
  if (!ausgabeUmgeleitet()) {
    using Anhaengen = BOOL(WINAPI*)(DWORD);
    using Oeffnen = BOOL(WINAPI*)(void);
    // Looked up when a console run needs them.
    const auto anhaengen = kern::systemFunktion<Anhaengen>(L"kernel32.dll", "AttachConsole");
    const auto oeffnen = kern::systemFunktion<Oeffnen>(L"kernel32.dll", "AllocConsole");
    bool angebunden = anhaengen != nullptr && anhaengen(ATTACH_PARENT_PROCESS);
    if (!angebunden && oeffnen != nullptr && oeffnen()) angebunden = neu = true;
    if (angebunden) anKonsoleBinden();
  }
  // The texts are UTF-8 and lines end in "\n" alone, as on every system.
  SetConsoleOutputCP(CP_UTF8);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
  streamsAnKonsole();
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

// A window run's option or start error: the window's own error box, with no
// owner, wherever the program was started from.
void zeigeFehler(std::string_view text) { fenster::Meldung(nullptr, text, true); }

}  // namespace kelvora
