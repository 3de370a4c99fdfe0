// Size and place of the patcher window: a fixed logical size scaled to the
// screen's density, limited to the monitor's work area and centred in it.
#pragma once

namespace kelvora::fenster {

// The window's size in logical pixels at 96 DPI.
inline constexpr int FensterBreite = 900;
inline constexpr int FensterHoehe = 990;

struct Rechteck {
  int Links = 0;
  int Oben = 0;
  int Rechts = 0;
  int Unten = 0;

  int breite() const { return Rechts - Links; }
  int hoehe() const { return Unten - Oben; }
  friend bool operator==(const Rechteck&, const Rechteck&) = default;
};

// Where the window goes and how large it is, in the same pixels as the work area.
struct Platz {
  int X = 0;
  int Y = 0;
  int Breite = 0;
  int Hoehe = 0;
  friend bool operator==(const Platz&, const Platz&) = default;
};

// `px` logical pixels at `dpi`, rounded down; a DPI of 0 or less counts as 96.
int skaliere(int px, int dpi);

// The window's place for a screen of `dpi` whose work area is `arbeitsbereich`.
// Without a usable work area (width or height not above 0) the window keeps
// its scaled size at (0, 0).
Platz fensterPlatz(int dpi, const Rechteck& arbeitsbereich);

}  // namespace kelvora::fenster
