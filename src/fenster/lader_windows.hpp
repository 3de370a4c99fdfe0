// The WebView2 loader the executable carries: written once to a per-user
// folder named by its hash and loaded from there by full path after its bytes
// are checked against the carried ones, never through the DLL search path, so
// no DLL planted beside a downloaded executable is ever loaded.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <WebView2.h>

#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::fenster {

// The loader's bytes carried in the executable; each executable defines it
// (cmake/Einbetten.cmake, kelvora_patcher_mit_lader).
std::string_view eingebetteterLader();

// The two entry points of the loader the window uses.
struct WebView2Lader {
  decltype(&CreateCoreWebView2EnvironmentWithOptions) ErzeugeUmgebung = nullptr;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) LaufzeitVersion = nullptr;
};

// Where `bytes` are kept under the per-user folder `lokal`:
// <lokal>\Kelvora-Patcher\WebView2Loader\<sha256>\WebView2Loader.dll.
std::string laderPfad(std::string_view lokal, std::string_view bytes);

// Writes `bytes` to `pfad` unless a file is there already (through a
// temporary file and a rename, so no half-written loader is ever seen), then
// opens it denying writers, checks that it holds exactly `bytes` and loads it
// by its full path, its own imports from the system folder only.
kern::Resultat<HMODULE> ladeGeprueft(const std::string& pfad, std::string_view bytes);

// The carried loader, written to and loaded from the user's local
// application-data folder; the same module on every later call.
kern::Resultat<WebView2Lader> ladeWebView2Lader();

}  // namespace kelvora::fenster
