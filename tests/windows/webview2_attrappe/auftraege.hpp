// The page's side, played from files in <control folder>\auftraege, taken in
// name order on a timer of the window thread and removed once done:
//   {"ressource": "<address>"}                   a page-file request; the
//                                                response goes to the protocol
//   {"nachricht": "<text>", "herkunft": "<url>"} a web message from that page
//   {"nachricht": <not a string>, "herkunft": …} a posted value that is no string
//   {"navigation": {"gelungen": false, "status": n}}
//                                                NavigationCompleted
//   {"prozessfehler": <kind>}                    ProcessFailed of that kind
//   {"neues_fenster": "<address>"}               NewWindowRequested; the
//                                                protocol says whether a popup opened
//   {"dpi": {"dpi": n, "rechteck": [l, t, r, b]}}
//                                                WM_DPICHANGED with that suggestion
//   {"schliessen": true}                         WM_CLOSE to the host window
//   {"anhalten": {"ordner": "<folder>", "marke": "<file>"}}
//                                                hold the first rename in that
//                                                folder until the file exists
// Names beginning with "." are left alone, so a writer can make a file there
// under such a name and rename it when complete.
#pragma once

#include "com_objekt.hpp"
#include "webview.hpp"

namespace kelvora::attrappe {

void beginneAuftraege(Halter<Steuerelement> steuerelement);

}  // namespace kelvora::attrappe
