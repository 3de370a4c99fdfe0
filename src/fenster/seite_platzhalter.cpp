// A stand-in page until the patcher page is built into the program: it shows
// that the window, the page's scheme and the message bridge work.
#include "fenster/seite.hpp"

namespace kelvora::fenster {

namespace {

// The document links app.js by a relative name, so the view asks the page's origin for /app.js,
// which platzhalter answers.
constexpr std::string_view platzhalterSeite = R"HTML(<!doctype html>
<html lang="de"><head><meta charset="utf-8"><title>Kelvora-Patcher</title>
<style>body{background:#0F1218;color:#e8dcc0;font-family:sans-serif;padding:2em}
button{font-size:1.2em;padding:.4em 1em}</style></head>
<body><h1>Kelvora-Patcher</h1><p id="status">lädt …</p>
<button id="start">Start</button> <button id="ordner">Ordner wählen</button>
<pre id="antwort"></pre>
<script src="app.js"></script></body></html>
)HTML";

// Each command is posted as JSON text with a rising id, the command name and its data, an empty
// object when none; patcherAntwort and patcherFortschritt are left on window for replies and
// progress, and "start" goes out as soon as the script runs.
constexpr std::string_view platzhalterSkript = R"JS(let naechste = 1;
function sende(befehl, daten) {
  window.chrome.webview.postMessage(JSON.stringify({id: naechste++, befehl: befehl, daten: daten || {}}));
}
window.patcherAntwort = function (a) { document.getElementById("antwort").textContent = JSON.stringify(a, null, 2); };
window.patcherFortschritt = function (f) { document.getElementById("status").textContent = JSON.stringify(f); };
document.getElementById("start").onclick = function () { sende("start"); };
document.getElementById("ordner").onclick = function () { sende("ordner_waehlen"); };
document.getElementById("status").textContent = "bereit";
sende("start");
)JS";

std::optional<Seitendatei> platzhalter(std::string_view name) {
  if (name == "/" || name == "/index.html" || name.empty()) {
    return Seitendatei{platzhalterSeite, "text/html; charset=utf-8"};
  }
  if (name == "/app.js") return Seitendatei{platzhalterSkript, "text/javascript; charset=utf-8"};
  return std::nullopt;
}

}  // namespace

SeitenAntwort beantworte(std::string_view roh) { return beantworte(roh, platzhalter); }

}  // namespace kelvora::fenster
