// The web view in the window: the environment with the player's own data
// folder, the controller, the switched-off browser features, every request
// answered from memory, and the message bridge from the page's own origin.
#include "fenster/webview_windows.hpp"

#include <memory>

#include "fenster/antwort_windows.hpp"
#include "fenster/bruecke.hpp"
#include "fenster/dialoge.hpp"
#include "fenster/fensterthread.hpp"
#include "fenster/prozessfehler_windows.hpp"
#include "fenster/seite.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::fenster {

namespace {

std::uint32_t code(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

// The box opens from the queue, after the event handler has returned: the
// runtime supports no modal loop inside its own events.
void fehlerMelden(Fenster& f, std::string_view text) {
  imFensterThread([&f, meldung = kern::format("Fehler der Fensteroberfläche (WebView2): %s\n\nDer Patcher "
                                              "funktioniert auch mit --konsole.",
                                              text)] { Meldung(f.Hauptfenster, meldung, true); });
}

// The user-data folder beside the settings file this run uses, also one
// named with --konfig.
std::wstring datenOrdner(const Fenster& f) {
  return kern::breit(kern::verbinde(kern::ordnerVon(f.Steuerung.Parameter.KonfigPfad), "webview2"));
}

// A text the web view hands out, taken over and freed.
std::string uebernimm(LPWSTR text) {
  std::string s = text != nullptr ? kern::schmal(text) : std::string();
  CoTaskMemFree(text);
  return s;
}

HRESULT beiNachricht(Fenster& f, ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Only the page's own document may command the patcher.
  LPWSTR quelle = nullptr;
  const bool gelesen = SUCCEEDED(args->get_Source(&quelle));
  if (!gelesen || !vonEigenerSeite(uebernimm(quelle))) return S_OK;
  LPWSTR text = nullptr;
  if (const HRESULT hr = args->TryGetWebMessageAsString(&text); FAILED(hr) || text == nullptr) {
    CoTaskMemFree(text);
    fehlerMelden(f, kern::format("Nachricht der Seite nicht lesbar (0x%08X)", code(hr)));
    return S_OK;
  }
  nachrichtErhalten(f, uebernimm(text));
  return S_OK;
}

HRESULT beiNavigation(Fenster& f, ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL gelungen = TRUE;
  if (FAILED(args->get_IsSuccess(&gelungen)) || gelungen) return S_OK;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  (void)args->get_WebErrorStatus(&status);
  fehlerMelden(f, kern::format("die Seite wurde nicht geladen (Status %d)", static_cast<int>(status)));
  return S_OK;
}

HRESULT beiProzessfehler(Fenster& f, ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND art = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // One box, however many reports follow while it is open.
  if (FAILED(args->get_ProcessFailedKind(&art)) || f.Geschlossen.load() || f.Ausgefallen) return S_OK;
  switch (folgeVonProzessfehler(art, f.NeuGeladen)) {
    case Prozessfolge::Keine:
      break;
    case Prozessfolge::NeuLaden:
      f.NeuGeladen = true;
      (void)f.WebView->Navigate(kern::breit(seitenStart()).c_str());
      break;
    case Prozessfolge::MeldenUndSchliessen:
      f.Ausgefallen = true;
      imFensterThread([&f, text = prozessfehlerText(art)] {
        if (f.Geschlossen.load()) return;
        Meldung(f.Hauptfenster, text, true);
        schliesse();
      });
      break;
  }
  return S_OK;
}

// Links the page opens in a new window (a middle click, target="_blank",
// window.open) would get a window of the runtime's own, outside the request
// filter and the origin check: refused.
HRESULT beiNeuemFenster(ICoreWebView2NewWindowRequestedEventArgs* args) {
  (void)args->put_Handled(TRUE);
  return S_OK;
}

void anmelden(Fenster& f) {
  EventRegistrationToken marke{};
  ICoreWebView2* w = f.WebView.get();
  (void)w->add_WebMessageReceived(
      Rueckruf<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler>::
          neu([&f](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) {
            return beiNachricht(f, a);
          }).get(),
      &marke);
  (void)w->add_WebResourceRequested(
      Rueckruf<ICoreWebView2WebResourceRequestedEventHandler,
               IID_ICoreWebView2WebResourceRequestedEventHandler>::
          neu([&f](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) {
            return anfrage(f, a);
          }).get(),
      &marke);
  (void)w->add_NavigationCompleted(
      Rueckruf<ICoreWebView2NavigationCompletedEventHandler,
               IID_ICoreWebView2NavigationCompletedEventHandler>::
          neu([&f](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* a) {
            return beiNavigation(f, a);
          }).get(),
      &marke);
  (void)w->add_ProcessFailed(
      Rueckruf<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler>::neu(
          [&f](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) { return beiProzessfehler(f, a); })
          .get(),
      &marke);
  (void)w->add_NewWindowRequested(
      Rueckruf<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler>::
          neu([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) {
            return beiNeuemFenster(a);
          }).get(),
      &marke);
}

// Browser features a patcher page has no use for, switched off one by one;
// an older runtime without a newer settings interface keeps its defaults.
void schalteAb(Fenster& f) {
  if (auto c4 = f.Controller.als<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4))
    (void)c4->put_AllowExternalDrop(FALSE);
  passeGroesseAn(f);
  ComZeiger<ICoreWebView2Settings> e;
  if (SUCCEEDED(f.WebView->get_Settings(e.aus())) && e) {
    (void)e->put_AreDevToolsEnabled(FALSE);
    (void)e->put_AreDefaultContextMenusEnabled(FALSE);
    (void)e->put_IsStatusBarEnabled(FALSE);
    (void)e->put_IsZoomControlEnabled(FALSE);
    (void)e->put_AreHostObjectsAllowed(FALSE);
    (void)e->put_AreDefaultScriptDialogsEnabled(FALSE);
    if (auto e3 = e.als<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
      (void)e3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
  if (auto e4 = e.als<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4)) {
    (void)e4->put_IsGeneralAutofillEnabled(FALSE);
    (void)e4->put_IsPasswordAutosaveEnabled(FALSE);
  }
  // The page's background, so nothing white flashes before it paints.
  if (auto c2 = f.Controller.als<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    const auto [r, g, b] = SeitenHintergrund;
    const COREWEBVIEW2_COLOR farbe{255, static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)};
    (void)c2->put_DefaultBackgroundColor(farbe);
  }
}

// What the two completion handlers report; shared with them, since a handler
// may outlive the wait when the message loop ends early.
struct Einbettung {
  bool Fertig = false;
  HRESULT Ergebnis = S_OK;
  ComZeiger<ICoreWebView2Environment> Umgebung;
  ComZeiger<ICoreWebView2Controller> Controller;
};

// Creates the environment and the window's controller, pumping the thread's
// messages until both are there or one failed.
kern::Status bette(Fenster& f) {
  auto e = std::make_shared<Einbettung>();
  const HWND hwnd = f.Hauptfenster;
  auto umgebungFertig = Rueckruf<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                 IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::
      neu([e, hwnd](HRESULT hr, ICoreWebView2Environment* umgebung) -> HRESULT {
        if (FAILED(hr) || umgebung == nullptr) {
          e->Ergebnis = FAILED(hr) ? hr : E_POINTER;
          e->Fertig = true;
          return S_OK;
        }
        umgebung->AddRef();
        *e->Umgebung.aus() = umgebung;
        auto controllerFertig = Rueckruf<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                         IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::
            neu([e](HRESULT hr2, ICoreWebView2Controller* controller) -> HRESULT {
              if (SUCCEEDED(hr2) && controller != nullptr) {
                controller->AddRef();
                *e->Controller.aus() = controller;
              } else {
                e->Ergebnis = FAILED(hr2) ? hr2 : E_POINTER;
              }
              e->Fertig = true;
              return S_OK;
            });
        if (const HRESULT hr3 = umgebung->CreateCoreWebView2Controller(hwnd, controllerFertig.get());
            FAILED(hr3)) {
          e->Ergebnis = hr3;
          e->Fertig = true;
        }
        return S_OK;
      });
  const std::wstring ordner = datenOrdner(f);
  HRESULT hr = f.Lader.ErzeugeUmgebung(nullptr, ordner.empty() ? nullptr : ordner.c_str(), nullptr,
                                       umgebungFertig.get());
  if (FAILED(hr)) e->Ergebnis = hr;
  MSG nachricht{};
  while (SUCCEEDED(e->Ergebnis) && !e->Fertig) {
    const BOOL r = GetMessageW(&nachricht, nullptr, 0, 0);
    if (r <= 0) {
      // The loop after the set-up must see the quit as well.
      if (r == 0) PostQuitMessage(static_cast<int>(nachricht.wParam));
      break;
    }
    TranslateMessage(&nachricht);
    DispatchMessageW(&nachricht);
  }
  if (FAILED(e->Ergebnis) || !e->Controller)
    return kern::Fehler::neu("WebView2 konnte nicht eingebettet werden");
  f.Umgebung = std::move(e->Umgebung);
  f.Controller = std::move(e->Controller);
  if (FAILED(f.Controller->get_CoreWebView2(f.WebView.aus())) || !f.WebView)
    return kern::Fehler::neu("WebView2 konnte nicht eingebettet werden");
  return kern::ok();
}

}  // namespace

void passeGroesseAn(Fenster& f) {
  RECT r{};
  if (GetClientRect(f.Hauptfenster, &r)) (void)f.Controller->put_Bounds(r);
}

kern::Status erzeugeWebView(Fenster& f) {
  auto eingebettet = bette(f);
  // The player may have closed the window while the runtime started.
  if (f.Geschlossen.load()) return kern::ok();
  KELVORA_PRUEFE(eingebettet);
  anmelden(f);
  schalteAb(f);
  // Every request of the web view, the page's own and any other, is answered
  // by the program; nothing reaches the network.
  (void)f.WebView->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  (void)f.WebView->Navigate(kern::breit(seitenStart()).c_str());
  (void)f.Controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  return kern::ok();
}

}  // namespace kelvora::fenster
