// The page's origin and what it is served: the answer to every request the
// web view makes, the header block of a served file, the message bridge the
// page talks through, the rules that keep every other request inside, and the
// colour shown before the page paints.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvora::fenster {

// The page's background colour (red, green, blue), which the window and the
// web view show until the page paints.
inline constexpr int SeitenHintergrund[3] = {15, 18, 24};

// The scheme the page is served under. WebView2 hands every request, https
// included, to the program's filter; WebKitGTK hands requests for the web's
// schemes to its network stack, never to the program, so there the page has
// a scheme of its own.
#ifdef _WIN32
inline constexpr std::string_view SeitenSchema = "https";
#else
inline constexpr std::string_view SeitenSchema = "kelvora";
#endif

// "kelvora://<Seitenhost>/": the page's origin with the slash that ends it.
std::string seitenWurzel();
// The page's start address, the origin followed by "index.html".
std::string seitenStart();

// True when a message's source address belongs to the page's own origin.
bool vonEigenerSeite(std::string_view quelle);

// One request's answer before it becomes a response of the web view.
struct SeitenAntwort {
  int Status = 0;
  std::string Grund;
  // Header lines "Name: Wert" joined by CR LF, with no CR LF at the end.
  std::string Kopf;
  std::string_view Inhalt;
};

// The header block of a served file of content type `typ`.
std::string dateiKopf(std::string_view typ);

// The answer for the request address `roh`: the embedded page files on the
// page's own origin (200, or 404 "Nicht gefunden."), 403 "Nicht erlaubt." for
// anything else.
SeitenAntwort beantworte(std::string_view roh);

// The script run at the start of the page's top document: it gives the page
// `window.chrome.webview.postMessage`, which hands a text to the window.
// `handler` is the name of the web view's script message handler. The web
// view offers that handler to every frame, an embedded one of any origin
// too; so the script puts `schluessel` in front of every text it passes, a
// key that only it knows (see nachrichtDerSeite).
std::string brueckenSkript(std::string_view handler, std::string_view schluessel);

// A new random bridge key: 32 hexadecimal digits.
std::string neuerBrueckenSchluessel();

// The page's text in a message that came through the bridge with `schluessel`;
// nothing for a message that another frame sent to the handler directly.
std::optional<std::string_view> nachrichtDerSeite(std::string_view nachricht, std::string_view schluessel);

// Content-blocker rules (WebKit's JSON form) that block every load but the
// page's own origin.
std::string filterRegeln();

}  // namespace kelvora::fenster
