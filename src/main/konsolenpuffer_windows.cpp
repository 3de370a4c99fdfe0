/*
 * Carries UTF-8 text to and from a Windows console through the wide console calls. Konsolenpuffer
 * collects written bytes in offen_ and converts them for WriteConsoleW at each line end or sync.
 * It holds back a character cut off at the buffer's end until its remaining bytes arrive.
 * Konsoleneingabe reads with ReadConsoleW, converts to UTF-8 and drops carriage returns.
 */
#include "main/konsolenpuffer_windows.hpp"

#include "kern/grundlagen/utf16_windows.hpp"

namespace kelvora {

namespace {

// Length of `s` without a UTF-8 character cut off at its end.
std::size_t ganzeZeichen(const std::string& s) {
  std::size_t ende = s.size();
  std::size_t zurueck = 0;
  // Steps back over at most four continuation bytes (10xxxxxx) from the end.
  while (zurueck < 4 && ende > 0 && (static_cast<unsigned char>(s[ende - 1]) & 0xC0) == 0x80) {
    --ende;
    ++zurueck;
  }
  // A buffer made only of continuation bytes is passed on whole.
  if (ende == 0) return s.size();
  const unsigned char start = static_cast<unsigned char>(s[ende - 1]);
  const std::size_t laenge = start >= 0xF0 ? 4 : start >= 0xE0 ? 3 : start >= 0xC0 ? 2 : 1;
  // A trailing lone C3 (start of "ä") gives length 2 > 1 and is held back. A complete E2 82 AC
  // gives length 3, not > 3, so all bytes are written.
  return laenge > zurueck + 1 ? ende - 1 : s.size();
}

}  // namespace

bool istKonsole(HANDLE h) {
  DWORD modus = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &modus) != 0;
}

bool Konsolenpuffer::schreibe() {
  const std::size_t ganz = ganzeZeichen(offen_);
  const std::wstring text = kern::breit(std::string_view(offen_).substr(0, ganz));
  // Only the converted part is removed; held-back bytes wait for the next write.
  offen_.erase(0, ganz);
  std::size_t geschrieben = 0;
  while (geschrieben < text.size()) {
    DWORD n = 0;
    if (!WriteConsoleW(konsole_, text.data() + geschrieben, static_cast<DWORD>(text.size() - geschrieben), &n,
                       nullptr) ||
        n == 0) {
      return false;
    }
    geschrieben += n;
  }
  return true;
}

Konsolenpuffer::int_type Konsolenpuffer::overflow(int_type c) {
  // EOF is answered as success without adding anything.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  offen_.push_back(traits_type::to_char_type(c));
  // Bytes are written only at a newline; until then they stay buffered.
  if (c == '\n' && !schreibe()) return traits_type::eof();
  return c;
}

std::streamsize Konsolenpuffer::xsputn(const char* s, std::streamsize n) {
  offen_.append(s, static_cast<std::size_t>(n));
  // Returning 0 tells the stream that nothing was written.
  if (offen_.find('\n') != std::string::npos && !schreibe()) return 0;
  return n;
}

int Konsolenpuffer::sync() { return schreibe() ? 0 : -1; }

Konsoleneingabe::int_type Konsoleneingabe::underflow() {
  // It loops because a read holding only "\r" leaves nothing after the erase.
  while (gptr() == egptr()) {
    wchar_t puffer[256];
    DWORD n = 0;
    if (!ReadConsoleW(konsole_, puffer, 256, &n, nullptr) || n == 0) return traits_type::eof();
    gelesen_ = kern::schmal(std::wstring_view(puffer, n));
    // The console's "\r\n" line end becomes "\n".
    std::erase(gelesen_, '\r');
    setg(gelesen_.data(), gelesen_.data(), gelesen_.data() + gelesen_.size());
  }
  return traits_type::to_int_type(*gptr());
}

}  // namespace kelvora
