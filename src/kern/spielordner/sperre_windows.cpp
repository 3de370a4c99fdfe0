// The lock file on Windows: opened with share mode 0, so every other open of
// it (in this process or another) fails with a sharing violation while it is
// held, and with delete-on-close, so the system removes it when the handle
// closes, also when the process ends in any other way (a crash, a kill).
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/spielordner/fremder_eintrag.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

// A file that its holder is just removing refuses access for a moment (its
// deletion is pending); ten waits of 50 ms cover that.
constexpr int ZugriffsWiederholungen = 10;
constexpr auto ZugriffsPause = std::chrono::milliseconds(50);

Frei freigabe(HANDLE h) {
  auto erledigt = std::make_shared<std::atomic<bool>>(false);
  return [h, erledigt] {
    if (erledigt->exchange(true)) return;
    CloseHandle(h);  // removes the file
  };
}

// Clears the read-only attribute of the file `name`; false when it has none
// or it cannot be cleared.
bool nimmSchreibschutz(const std::wstring& name) {
  const DWORD attribute = GetFileAttributesW(name.c_str());
  if (attribute == INVALID_FILE_ATTRIBUTES || (attribute & FILE_ATTRIBUTE_READONLY) == 0) return false;
  return SetFileAttributesW(name.c_str(), attribute & ~DWORD{FILE_ATTRIBUTE_READONLY}) != 0;
}

}  // namespace

Resultat<Frei> sperre(const std::string& pfad) {
  if (hatNul(pfad)) return systemFehler("open", pfad, FehlerUngueltig);
  const std::wstring name = breit(pfad);
  for (int verweigert = 0;; ++verweigert) {
    // A link or folder at the lock's name is someone else's; it is neither
    // followed nor removed (and should one appear after this look, the open
    // takes the link itself, never its target).
    if (auto info = dateiInfo(pfad); info && info->Art != DateiArt::Regulaer)
      return fremderEintrag(pfad, info->Art);
    const HANDLE h = CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) return freigabe(h);
    const DWORD nummer = GetLastError();
    if (nummer == ERROR_SHARING_VIOLATION) return ErrLaeuftBereits;
    // A read-only file left at the lock's name refuses both the write access
    // and the delete-on-close; the lock file is ours to remove, so the
    // attribute goes and the open is tried again.
    if (nummer == ERROR_ACCESS_DENIED && nimmSchreibschutz(name)) continue;
    Fehler f = systemFehler("open", pfad, static_cast<int>(nummer));
    if (istZugriffVerweigert(f) && verweigert < ZugriffsWiederholungen) {
      std::this_thread::sleep_for(ZugriffsPause);
      continue;
    }
    return f;
  }
}

}  // namespace kelvora::kern
