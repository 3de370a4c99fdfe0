// System errors on Linux: errno and its texts.
#include <cerrno>
#include <cstring>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

const int FehlerUngueltig = EINVAL;
const int FehlerKeinOrdner = ENOTDIR;

int letzteSystemfehlernummer() { return errno; }

std::string fehlerText(int nummer) {
  char puffer[256];
  // GNU strerror_r returns the text, possibly not in our buffer.
  std::string text = strerror_r(nummer, puffer, sizeof puffer);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool istNichtGefunden(const Fehler& f) { return nummerIn(f, {ENOENT, ENOTDIR}); }
bool istZugriffVerweigert(const Fehler& f) { return nummerIn(f, {EACCES, EPERM, EROFS}); }
bool istBelegt(const Fehler& f) { return nummerIn(f, {EBUSY, ETXTBSY}); }
bool istVorhanden(const Fehler& f) { return nummerIn(f, {EEXIST}); }

}  // namespace kelvora::kern
