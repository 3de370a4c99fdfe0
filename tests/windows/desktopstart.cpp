// Starts a program as the desktop does on a double-click and plays the
// player at the console window the program opens for itself:
//
//   desktopstart.exe <program> [arguments …]
//
// The program is started without a console and without standard handles, as
// Explorer starts it. Once its console shows "Eingabetaste zum Beenden", this
// writes "wartet" (or "endete ohne zu warten" when the program ended first)
// and the console's text to its own standard output, waits
// KELVORA_ENTER_NACH_MS milliseconds (1000 unless set; time to look at the
// window), presses Enter in that console and ends with the program's exit
// code. Built as a window program, so it has no console of its own either.
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

namespace {

// The command line after this program's own name: the program and its
// arguments exactly as the caller quoted them.
std::wstring befehlNachEigenemNamen() {
  std::wstring_view zeile = GetCommandLineW();
  std::size_t i = 0;
  if (!zeile.empty() && zeile[0] == L'"') {
    i = zeile.find(L'"', 1);
    i = i == std::wstring_view::npos ? zeile.size() : i + 1;
  } else {
    while (i < zeile.size() && zeile[i] != L' ' && zeile[i] != L'\t') ++i;
  }
  while (i < zeile.size() && (zeile[i] == L' ' || zeile[i] == L'\t')) ++i;
  return std::wstring(zeile.substr(i));
}

// Opens the console of process `pid` as if it were this process's own.
class FremdeKonsole {
 public:
  explicit FremdeKonsole(DWORD pid) {
    FreeConsole();
    angebunden_ = AttachConsole(pid) != 0;
  }
  ~FremdeKonsole() {
    if (angebunden_) FreeConsole();
  }
  FremdeKonsole(const FremdeKonsole&) = delete;
  FremdeKonsole& operator=(const FremdeKonsole&) = delete;

  // The screen's text up to the cursor; a row filled to its last column
  // goes on in the next one, as the console wrapped it.
  std::wstring text() const {
    std::wstring text;
    const HANDLE h = oeffne(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (h == INVALID_HANDLE_VALUE) return text;
    if (GetConsoleScreenBufferInfo(h, &info) && info.dwSize.X > 0) {
      std::wstring zeile(static_cast<std::size_t>(info.dwSize.X), L' ');
      for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD n = 0;
        const DWORD breite = y == info.dwCursorPosition.Y ? static_cast<DWORD>(info.dwCursorPosition.X)
                                                          : static_cast<DWORD>(info.dwSize.X);
        if (!ReadConsoleOutputCharacterW(h, zeile.data(), breite, COORD{0, y}, &n)) break;
        std::wstring_view gelesen(zeile.data(), n);
        if (y == info.dwCursorPosition.Y || (n > 0 && gelesen.back() != L' ')) {
          text += gelesen;
          continue;
        }
        const std::size_t ende = gelesen.find_last_not_of(L' ');
        text += gelesen.substr(0, ende == std::wstring_view::npos ? 0 : ende + 1);
        text += L'\n';
      }
    }
    CloseHandle(h);
    return text;
  }

  bool drueckeEingabetaste() const {
    const HANDLE h = oeffne(L"CONIN$");
    if (h == INVALID_HANDLE_VALUE) return false;
    INPUT_RECORD tasten[2] = {};
    for (int i = 0; i < 2; ++i) {
      tasten[i].EventType = KEY_EVENT;
      tasten[i].Event.KeyEvent.bKeyDown = i == 0;
      tasten[i].Event.KeyEvent.wRepeatCount = 1;
      tasten[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
      tasten[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    }
    DWORD n = 0;
    const bool ok = WriteConsoleInputW(h, tasten, 2, &n) && n == 2;
    CloseHandle(h);
    return ok;
  }

 private:
  static HANDLE oeffne(const wchar_t* geraet) {
    return CreateFileW(geraet, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }

  bool angebunden_ = false;
};

void schreibe(HANDLE ziel, std::wstring_view text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr,
                      nullptr);
  DWORD geschrieben = 0;
  WriteFile(ziel, utf8.data(), static_cast<DWORD>(utf8.size()), &geschrieben, nullptr);
}

DWORD enterNachMs() {
  wchar_t wert[32] = {};
  const DWORD n = GetEnvironmentVariableW(L"KELVORA_ENTER_NACH_MS", wert, 32);
  return n == 0 || n >= 32 ? 1000 : static_cast<DWORD>(std::wcstoul(wert, nullptr, 10));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const HANDLE ausgabe = GetStdHandle(STD_OUTPUT_HANDLE);
  std::wstring befehl = befehlNachEigenemNamen();
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION prozess{};
  if (!CreateProcessW(nullptr, befehl.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &start, &prozess)) {
    return 90;
  }
  CloseHandle(prozess.hThread);

  std::wstring bildschirm;
  bool wartet = false;
  for (int i = 0; i < 1200; ++i) {  // two minutes at most
    if (WaitForSingleObject(prozess.hProcess, 100) == WAIT_OBJECT_0) break;
    bildschirm = FremdeKonsole(prozess.dwProcessId).text();
    if (bildschirm.find(L"Eingabetaste zum Beenden") != std::wstring::npos) {
      wartet = WaitForSingleObject(prozess.hProcess, enterNachMs()) == WAIT_TIMEOUT;
      break;
    }
  }
  schreibe(ausgabe, (wartet ? L"wartet\n" : L"endete ohne zu warten\n") + bildschirm);
  if (wartet && !FremdeKonsole(prozess.dwProcessId).drueckeEingabetaste()) return 91;
  if (WaitForSingleObject(prozess.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(prozess.hProcess, 92);
    return 92;
  }
  DWORD code = 93;
  GetExitCodeProcess(prozess.hProcess, &code);
  return static_cast<int>(code);
}
