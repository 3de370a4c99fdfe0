// The window on Windows: the runtime check, one Win32 window, the window
// procedure that drains the queue to the window thread and protects closing,
// and the run of its message loop.
#include "fenster/fenster.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <memory>

#include "fenster/bruecke.hpp"
#include "fenster/dialoge.hpp"
#include "fenster/fenster_windows.hpp"
#include "fenster/groesse.hpp"
#include "fenster/seite.hpp"
#include "fenster/webview_windows.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/ausgangscode.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/systemfunktion_windows.hpp"

namespace kelvora::fenster {

// Set by Starte before the window is created and cleared by its deferred end; the window procedure
// and the queue read it, so a message arriving while it is null gets only the default handling.
Fenster* aktiv = nullptr;

namespace {

// The same name registers the class in erzeugeFenster and creates the window from it; the two must
// match.
constexpr const wchar_t* KlassenName = L"KelvoraPatcherFenster";
// The icon group the window shows (the executable's resources).
constexpr WORD FensterIcon = 32512;

// The question for a missing runtime: Starte opens the runtime page on Yes and quits either way;
// %s is the program's web domain.
std::string laufzeitFehltText() {
  return kern::format(
      "Für die Fensteroberfläche braucht der Patcher die „Microsoft Edge WebView2 Runtime“. Unter Windows 10 "
      "und 11 ist sie meist vorhanden, auf diesem Rechner fehlt sie.\n\nJa: die Microsoft-Seite zur WebView2 "
      "Runtime im Browser öffnen.\nNein: beenden.\n\nOhne WebView2 geht es auch: den Patcher mit --konsole "
      "starten oder die ZIP von %s verwenden.",
      kern::Webdomain);
}

// The Fehler from loading the embedded loader DLL is formatted into the text through %v.
std::string laderFehltText(const kern::Fehler& grund) {
  return kern::format(
      "Die Fensteroberfläche kann nicht starten: die eingebaute WebView2-Komponente (WebView2Loader.dll) "
      "ließ sich nicht bereitstellen (%v).\n\nOhne WebView2 geht es auch: den Patcher mit --konsole starten "
      "oder die ZIP von %s verwenden.",
      grund, kern::Webdomain);
}

// True when the loader finds an installed runtime.
bool laufzeitVorhanden(const WebView2Lader& lader) {
  // The loader allocates the version string; CoTaskMemFree accepts null, so it is freed on every
  // path, and an empty string counts as no runtime.
  LPWSTR version = nullptr;
  const HRESULT hr = lader.LaufzeitVersion(nullptr, &version);
  const bool da = SUCCEEDED(hr) && version != nullptr && *version != L'\0';
  CoTaskMemFree(version);
  return da;
}

// The system's DPI; 96 where Windows cannot say.
int systemDpi() {
  using DpiFn = UINT(WINAPI*)();
  // Looked up at run time rather than linked, so a Windows without GetDpiForSystem still starts
  // and falls back to 96.
  const auto dpi = kern::systemFunktion<DpiFn>(L"user32.dll", "GetDpiForSystem");
  return dpi != nullptr ? static_cast<int>(dpi()) : 96;
}

Rechteck arbeitsbereich() {
  RECT r{};
  // On failure an empty rectangle is returned, and fensterPlatz then keeps the scaled size at (0,
  // 0).
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return {};
  return {r.left, r.top, r.right, r.bottom};
}

LRESULT CALLBACK fensterProzedur(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Read on every message because the procedure also runs before Starte sets it and after the
  // deferred end clears it.
  Fenster* f = aktiv;
  switch (msg) {
    case WM_DESTROY:
      // Posts WM_QUIT, which makes GetMessageW in Starte return 0 and ends the message loop.
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      // Moves are passed on to the web view only once its controller exists; before that nothing
      // is embedded yet.
      if (f != nullptr && f->Controller) (void)f->Controller->NotifyParentWindowPositionChanged();
      break;
    case WM_SIZE:
      if (f != nullptr && f->Controller) passeGroesseAn(*f);
      break;
    case WM_DPICHANGED:
      // Moved to a monitor with another scale: the system suggests the
      // rectangle that keeps the window's logical size there (WM_SIZE then
      // resizes the web view).
      if (const auto* neu = reinterpret_cast<const RECT*>(lp)) {
        SetWindowPos(hwnd, nullptr, neu->left, neu->top, neu->right - neu->left, neu->bottom - neu->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Handled here, so DefWindowProcW is not called for it.
      return 0;
    case WM_SETFOCUS:
      // Keyboard focus on the window is handed on to the web view so the page receives key input.
      if (f != nullptr && f->Controller)
        (void)f->Controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      break;
    case WM_CLOSE:
      // Returning 0 without DefWindowProcW stops the default destroy: without a window state the
      // window is destroyed at once, and when schliessenErbeten returns false the notice
      // DateienWerdenErsetzt is shown and the window stays open.
      if (f == nullptr) {
        DestroyWindow(hwnd);
      } else if (!schliessenErbeten(*f)) {
        Meldung(hwnd, DateienWerdenErsetzt, false);
      }
      return 0;
    case wmAusfuehren:
      // Posted by imFensterThread after each queued item; draining here runs the queued work on
      // the window thread.
      if (f != nullptr) f->Warteliste.abarbeiten();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Registers the class, then creates and shows the window at the place fensterPlatz computes from
// the system DPI and the work area.
kern::Status erzeugeFenster(Fenster& f) {
  const HINSTANCE modul = GetModuleHandleW(nullptr);
  const auto icon = static_cast<HICON>(
      LoadImageW(modul, MAKEINTRESOURCEW(FensterIcon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  const auto [r, g, b] = SeitenHintergrund;
  WNDCLASSEXW klasse{};
  klasse.cbSize = sizeof klasse;
  klasse.lpfnWndProc = fensterProzedur;
  klasse.hInstance = modul;
  klasse.hIcon = icon;
  klasse.hIconSm = icon;
  klasse.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The class brush paints the page's background colour, so the window shows that colour before
  // the web view draws.
  klasse.hbrBackground = CreateSolidBrush(RGB(r, g, b));
  klasse.lpszClassName = KlassenName;
  if (RegisterClassExW(&klasse) == 0)
    return kern::fehler("Fensterklasse nicht registriert: %v",
                        kern::fehlerText(kern::letzteSystemfehlernummer()));

  // Example: at 144 DPI with a 1920x1040 work area, 900x990 scales to 1350x1485, the height is
  // capped at 1040, and the window goes to (285, 0).
  const Platz p = fensterPlatz(systemDpi(), arbeitsbereich());
  const std::wstring titel = kern::breit(kern::format("Kelvora Revidur – Patcher %s", kern::PatcherVersion));
  f.Hauptfenster = CreateWindowExW(0, KlassenName, titel.c_str(), WS_OVERLAPPEDWINDOW, p.X, p.Y, p.Breite,
                                   p.Hoehe, nullptr, nullptr, modul, nullptr);
  if (f.Hauptfenster == nullptr)
    return kern::fehler("Fenster nicht erzeugt: %v", kern::fehlerText(kern::letzteSystemfehlernummer()));
  // Shown and painted right away, before the web view is created in it.
  ShowWindow(f.Hauptfenster, SW_SHOW);
  UpdateWindow(f.Hauptfenster);
  return kern::ok();
}

}  // namespace

// Order matters: COM first, then the loader and runtime checks, then the window state, the window
// and the web view, and last the message loop.
int Starte(steuerung::Steuerung& st, const std::vector<std::string>& args) {
  // The window thread is a single-threaded COM apartment: the web view and
  // the folder dialog live there.
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto lader = ladeWebView2Lader();
  if (!lader) {
    // Without the loader no window is possible; the message has no owner window and the exit code
    // is KeinWebView.
    Meldung(nullptr, laderFehltText(lader.error()), true);
    return kern::alsZahl(kern::Ausgangscode::KeinWebView);
  }
  if (!laufzeitVorhanden(*lader)) {
    if (frage(nullptr, laufzeitFehltText())) (void)oeffneLink(kern::WebView2Seite);
    return kern::alsZahl(kern::Ausgangscode::KeinWebView);
  }

  // Every page command runs under this cancellable context.
  auto f = std::make_unique<Fenster>(st, kern::Kontext::hintergrund().mitAbbruch());
  f->Lader = *lader;
  // Set before CreateWindowExW, because the window procedure already receives messages while the
  // window is being created.
  aktiv = f.get();
  // Before the window goes: its commands end, nothing more reaches it.
  kern::Aufschub ende([&f] {
    fensterBeendet(*f);
    aktiv = nullptr;
  });
  // The handle is read later through the lambda, since Hauptfenster is still null at this point.
  fuellePlattform(*f, args, [f = f.get()] { return f->Hauptfenster; });

  if (auto s = erzeugeFenster(*f); !s) {
    Meldung(nullptr, s.error().text(), true);
    return kern::alsZahl(kern::Ausgangscode::Fehler);
  }
  if (auto s = erzeugeWebView(*f); !s) {
    Meldung(f->Hauptfenster, s.error().text(), true);
    return kern::alsZahl(kern::Ausgangscode::Fehler);
  }
  MSG nachricht{};
  // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
  while (GetMessageW(&nachricht, nullptr, 0, 0) > 0) {
    TranslateMessage(&nachricht);
    DispatchMessageW(&nachricht);
  }
  return kern::alsZahl(kern::Ausgangscode::Fertig);
}

}  // namespace kelvora::fenster
