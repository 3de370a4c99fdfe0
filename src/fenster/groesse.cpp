/*
 * Turns the window's fixed logical size into pixels for a DPI, shrinks it to fit the work area and
 * centres it there.
 */
#include "fenster/groesse.hpp"

#include <algorithm>

namespace kelvora::fenster {

int skaliere(int px, int dpi) {
  if (dpi <= 0) dpi = 96;
  // Widened to long long so the product cannot overflow int; integer division rounds down, e.g.
  // 900 px at 120 DPI gives 108000 / 96 = 1125.
  return static_cast<int>(static_cast<long long>(px) * dpi / 96);
}

Platz fensterPlatz(int dpi, const Rechteck& arbeitsbereich) {
  Platz p{0, 0, skaliere(FensterBreite, dpi), skaliere(FensterHoehe, dpi)};
  const int breite = arbeitsbereich.breite();
  const int hoehe = arbeitsbereich.hoehe();
  if (breite <= 0 || hoehe <= 0) return p;
  p.Breite = std::min(p.Breite, breite);
  p.Hoehe = std::min(p.Hoehe, hoehe);
  // Centring example: a work area 1920 wide with Links 0 and a width of 1350 gives X = 0 + (1920 -
  // 1350) / 2 = 285.
  p.X = arbeitsbereich.Links + (breite - p.Breite) / 2;
  p.Y = arbeitsbereich.Oben + (hoehe - p.Hoehe) / 2;
  return p;
}

}  // namespace kelvora::fenster
