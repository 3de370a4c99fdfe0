/*
 * Test helpers that find a top-level X window by its exact UTF-8 title and then ask it to close,
 * check that it exists, or read one pixel from it. Each public call opens its own display
 * connection through oeffne, looks the window up with suche, and closes the connection before
 * returning, so no state is kept between calls. X errors on that connection are ignored, so a
 * window that vanishes mid-call gives "not found" or no pixel instead of ending the test program.
 */
#include "hilfe/xfenster.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kelvora::test {

namespace {

// Windows come and go while the tree is read (a box that just closed); Xlib's
// default answer to such an error would end the whole test program.
int fehlerUebergehen(Display*, XErrorEvent*) { return 0; }

Display* oeffne(const std::string& anzeige) {
  // The handler is process-wide in Xlib, so it stays set after this connection is closed.
  XSetErrorHandler(fehlerUebergehen);
  return XOpenDisplay(anzeige.c_str());
}

// The top-level window titled `titel` (its _NET_WM_NAME), or 0.
Window suche(Display* d, const std::string& titel) {
  Window wurzel = 0, eltern = 0;
  Window* kinder = nullptr;
  unsigned int anzahl = 0;
  // Only direct children of the root are listed, so a window nested inside another never matches;
  // on failure there is no list to free.
  if (!XQueryTree(d, DefaultRootWindow(d), &wurzel, &eltern, &kinder, &anzahl)) return 0;
  const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Window gefunden = 0;
  for (unsigned int i = 0; i < anzahl && gefunden == 0; ++i) {
    Atom typ = 0;
    int format = 0;
    unsigned long laenge = 0, rest = 0;
    unsigned char* wert = nullptr;
    // The length is counted in 32-bit units, so titles up to 4096 bytes are read whole; asking for
    // UTF8_STRING skips windows that only carry a title of another type.
    if (XGetWindowProperty(d, kinder[i], name, 0, 1024, False, utf8, &typ, &format, &laenge, &rest, &wert) ==
            Success &&
        wert != nullptr) {
      // The title must match byte for byte, using the returned length rather than a terminator;
      // the loop stops at the first match.
      if (std::string(reinterpret_cast<char*>(wert), laenge) == titel) gefunden = kinder[i];
      XFree(wert);
    }
  }
  if (kinder != nullptr) XFree(kinder);
  return gefunden;
}

}  // namespace

bool bitteSchliessen(const std::string& anzeige, const std::string& titel) {
  Display* d = oeffne(anzeige);
  if (d == nullptr) return false;
  const Window w = suche(d, titel);
  if (w != 0) {
    XEvent ereignis{};
    ereignis.xclient.type = ClientMessage;
    ereignis.xclient.window = w;
    ereignis.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ereignis.xclient.format = 32;
    // The protocol atom goes in the first data word, as WM_PROTOCOLS messages carry it.
    ereignis.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ereignis.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ereignis);
    XFlush(d);
  }
  XCloseDisplay(d);
  // True means only that the request was sent; whether the window really closes is up to its
  // program.
  return w != 0;
}

// A snapshot per call, so waiting for a window means polling this.
bool fensterDa(const std::string& anzeige, const std::string& titel) {
  Display* d = oeffne(anzeige);
  if (d == nullptr) return false;
  const bool da = suche(d, titel) != 0;
  XCloseDisplay(d);
  return da;
}

std::optional<std::array<int, 3>> bildpunkt(const std::string& anzeige, const std::string& titel, int x,
                                            int y) {
  Display* d = oeffne(anzeige);
  if (d == nullptr) return std::nullopt;
  std::optional<std::array<int, 3>> farbe;
  if (const Window w = suche(d, titel); w != 0) {
    // A point outside the window fails the request, and the ignored error leaves bild null, so the
    // result is nothing even though the window exists.
    if (XImage* bild = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap); bild != nullptr) {
      // Example: p = 0x336699 gives red 51, green 102, blue 153.
      const unsigned long p = XGetPixel(bild, 0, 0);
      // A TrueColor visual with 8 bits per channel, as Xvfb's 24-bit screen has.
      farbe = std::array<int, 3>{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                                 static_cast<int>(p & 0xff)};
      XDestroyImage(bild);
    }
  }
  XCloseDisplay(d);
  return farbe;
}

}  // namespace kelvora::test
