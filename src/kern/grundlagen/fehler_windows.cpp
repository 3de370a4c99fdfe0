// System errors on Windows: GetLastError's numbers and the system's texts for
// them, as Go prints them there ("The system cannot find the file specified.").
#include <windows.h>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/utf16_windows.hpp"

namespace kelvora::kern {

const int FehlerUngueltig = ERROR_INVALID_NAME;
const int FehlerKeinOrdner = ERROR_DIRECTORY;

int letzteSystemfehlernummer() { return static_cast<int>(GetLastError()); }

std::string fehlerText(int nummer) {
  wchar_t puffer[512];
  DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(nummer), 0, puffer, static_cast<DWORD>(std::size(puffer)), nullptr);
  while (n > 0 && (puffer[n - 1] == L'\r' || puffer[n - 1] == L'\n' || puffer[n - 1] == L' ')) --n;
  if (n == 0) return "winapi error #" + std::to_string(static_cast<unsigned>(nummer));
  return schmal({puffer, n});
}

bool istNichtGefunden(const Fehler& f) {
  return nummerIn(f, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_NETPATH, ERROR_DIRECTORY});
}
bool istZugriffVerweigert(const Fehler& f) { return nummerIn(f, {ERROR_ACCESS_DENIED}); }
bool istBelegt(const Fehler& f) { return nummerIn(f, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}); }
bool istVorhanden(const Fehler& f) { return nummerIn(f, {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}); }

}  // namespace kelvora::kern
