// Message boxes, the Yes/No question and opening a link, with the system's
// own dialogs and shell.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>

#include "fenster/dialoge.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/utf16_windows.hpp"

namespace kelvora::fenster {

namespace {

constexpr const wchar_t* Titel = L"Kelvora-Patcher";

int zeigeBox(Besitzer besitzer, std::string_view text, UINT art) {
  return MessageBoxW(besitzer, kern::breit(systemText(text)).c_str(), Titel, art);
}

}  // namespace

std::string systemText(std::string_view text) {
  // Windows would end the text at the NUL and show only its beginning.
  if (text.find('\0') != std::string_view::npos) return "?";
  return std::string(text);
}

void Meldung(Besitzer besitzer, std::string_view text, bool fehler) {
  (void)zeigeBox(besitzer, text, MB_OK | (fehler ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool frage(Besitzer besitzer, std::string_view text) {
  return zeigeBox(besitzer, text, MB_YESNO | MB_ICONWARNING) == IDYES;
}

kern::Status oeffneLink(std::string_view url) {
  const auto ergebnis = reinterpret_cast<std::intptr_t>(
      ShellExecuteW(nullptr, L"open", kern::breit(systemText(url)).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Above 32 is success; anything else is a system error number, and the
  // error says what the system says for it.
  if (ergebnis > 32) return kern::ok();
  return kern::Fehler::neu(kern::fehlerText(static_cast<int>(ergebnis)));
}

}  // namespace kelvora::fenster
