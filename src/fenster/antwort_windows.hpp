// Page requests answered from memory: every request of the web view reaches
// `anfrage` on the window thread and gets the answer of `beantworte` as a
// web-resource response with its status, reason and header block.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <WebView2.h>

#include <functional>
#include <string_view>

#include "fenster/com_windows.hpp"
#include "fenster/seite.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::fenster {

struct Fenster;

using Antwort = ComZeiger<ICoreWebView2WebResourceResponse>;

// Makes a response from body, status, reason and header block.
using Erzeuger = std::function<kern::Resultat<Antwort>(std::string_view inhalt, int status,
                                                       std::string_view grund, std::string_view kopf)>;

// The response for `a`; when that cannot be made, a bare 500 "Internal
// Server Error" instead; when not even that, the first error.
kern::Resultat<Antwort> antwortOderFehler(const Erzeuger& erzeuge, const SeitenAntwort& a);

// A response of the environment `env`; its body is copied into a memory stream.
kern::Resultat<Antwort> antwortErzeugen(ICoreWebView2Environment* env, std::string_view inhalt, int status,
                                        std::string_view grund, std::string_view kopf);

// `inhalt` copied into a new memory stream; no stream for an empty body.
kern::Resultat<ComZeiger<IStream>> speicherStrom(std::string_view inhalt);

// The handler of the web view's resource-request event (window thread).
HRESULT anfrage(Fenster& f, ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace kelvora::fenster
