/*
 * Implements the settings, web view and controller COM methods by writing each call and its
 * arguments to the protocol through protokolliere, then returning a result. Only the state that a
 * getter reads back is kept. Ereignis keeps the registered handlers by token. Each spiele* method
 * builds an argument object and passes it to melde, which runs every handler registered for that
 * event. Steuerelement::Close marks both the controller and its web view closed. After that,
 * ExecuteScript fails and get_CoreWebView2 yields null. Script completion is never reported inside
 * ExecuteScript; it is queued through spaeter.
 */
#include "webview.hpp"

#include "ereignisse.hpp"
#include "nachricht.hpp"
#include "protokoll.hpp"
#include "ressourcen.hpp"
#include "spaeter.hpp"

namespace kelvora::attrappe {
namespace {

// The BOOL is logged as a JSON bool, so any non-zero value shows as true. The call always
// succeeds.
HRESULT schalter(const char* aufruf, BOOL an) {
  protokolliere(aufruf, {{"wert", an != FALSE}});
  return S_OK;
}

}  // namespace

// None of these setters stores its value. It only reaches the protocol, so nothing can read a
// setting back.
HRESULT Einstellungen::put_IsScriptEnabled(BOOL an) { return schalter("put_IsScriptEnabled", an); }
HRESULT Einstellungen::put_IsWebMessageEnabled(BOOL an) { return schalter("put_IsWebMessageEnabled", an); }
HRESULT Einstellungen::put_AreDefaultScriptDialogsEnabled(BOOL an) {
  return schalter("put_AreDefaultScriptDialogsEnabled", an);
}
HRESULT Einstellungen::put_IsStatusBarEnabled(BOOL an) { return schalter("put_IsStatusBarEnabled", an); }
HRESULT Einstellungen::put_AreDevToolsEnabled(BOOL an) { return schalter("put_AreDevToolsEnabled", an); }
HRESULT Einstellungen::put_AreDefaultContextMenusEnabled(BOOL an) {
  return schalter("put_AreDefaultContextMenusEnabled", an);
}
HRESULT Einstellungen::put_AreHostObjectsAllowed(BOOL an) {
  return schalter("put_AreHostObjectsAllowed", an);
}
HRESULT Einstellungen::put_IsZoomControlEnabled(BOOL an) { return schalter("put_IsZoomControlEnabled", an); }
HRESULT Einstellungen::put_IsBuiltInErrorPageEnabled(BOOL an) {
  return schalter("put_IsBuiltInErrorPageEnabled", an);
}
HRESULT Einstellungen::put_UserAgent(LPCWSTR text) {
  protokolliere("put_UserAgent", {{"wert", schmal(text)}});
  return S_OK;
}
HRESULT Einstellungen::put_AreBrowserAcceleratorKeysEnabled(BOOL an) {
  return schalter("put_AreBrowserAcceleratorKeysEnabled", an);
}
HRESULT Einstellungen::put_IsPasswordAutosaveEnabled(BOOL an) {
  return schalter("put_IsPasswordAutosaveEnabled", an);
}
HRESULT Einstellungen::put_IsGeneralAutofillEnabled(BOOL an) {
  return schalter("put_IsGeneralAutofillEnabled", an);
}

template <class Handler>
HRESULT Ereignis<Handler>::dazu(Handler* handler, EventRegistrationToken* token) {
  // Both pointers are checked before the token is written, so a rejected call leaves the caller's
  // token untouched and consumes no number.
  if (handler == nullptr || token == nullptr) return E_POINTER;
  // Tokens start at 1 and rise by one per registration on this event, and they are never reused.
  // For example, add, add, remove 1, add yields 1, 2, 3. Because every key is fresh, emplace never
  // meets an existing entry.
  token->value = naechster_++;
  handler_.emplace(token->value, Halter<Handler>(handler));
  return S_OK;
}

template <class Handler>
HRESULT Ereignis<Handler>::weg(EventRegistrationToken token) {
  // An unknown or already removed token is ignored, and the call still returns S_OK.
  handler_.erase(token.value);
  return S_OK;
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** einstellungen) {
  // Each call hands out the same settings object, the one created together with this web view.
  if (einstellungen == nullptr) return E_POINTER;
  *einstellungen = einstellungen_.weitergeben();
  return S_OK;
}

HRESULT WebView::Navigate(LPCWSTR adresse) {
  // Navigation is only logged here. NavigationCompleted fires only when spieleNavigation plays it.
  protokolliere("Navigate", {{"adresse", schmal(adresse)}});
  return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR skript, ICoreWebView2ExecuteScriptCompletedHandler* fertig) {
  // The closed check comes before logging, so scripts sent after Close leave no line in the
  // protocol.
  if (geschlossen_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  protokolliere("ExecuteScript", {{"skript", schmal(skript)}, {"fertig", fertig != nullptr}});
  // The result comes later, from the message loop, as the runtime's does.
  if (fertig) {
    // The handler is captured in a Halter by value, so it can still be invoked after this call has
    // returned. It then receives S_OK and the JSON text null.
    Halter<ICoreWebView2ExecuteScriptCompletedHandler> handler(fertig);
    spaeter([handler] { handler->Invoke(S_OK, L"null"); });
  }
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR muster, COREWEBVIEW2_WEB_RESOURCE_CONTEXT kontext) {
  protokolliere("AddWebResourceRequestedFilter",
                {{"muster", schmal(muster)}, {"kontext", static_cast<int>(kontext)}});
  // The call is logged even when the pattern is null and is then refused.
  if (muster == nullptr) return E_INVALIDARG;
  // Only the catch-all pattern for every kind of resource lets every request through.
  if (std::wstring_view(muster) == L"*" && kontext == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL)
    filter_.push_back(muster);
  return S_OK;
}

HRESULT WebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
  return anfragen_.dazu(handler, token);
}
HRESULT WebView::remove_WebResourceRequested(EventRegistrationToken token) { return anfragen_.weg(token); }

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
  return nachrichten_.dazu(handler, token);
}
HRESULT WebView::remove_WebMessageReceived(EventRegistrationToken token) { return nachrichten_.weg(token); }

HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
  return navigationen_.dazu(handler, token);
}
HRESULT WebView::remove_NavigationCompleted(EventRegistrationToken token) { return navigationen_.weg(token); }

HRESULT WebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                   EventRegistrationToken* token) {
  return prozessfehler_.dazu(handler, token);
}
HRESULT WebView::remove_ProcessFailed(EventRegistrationToken token) { return prozessfehler_.weg(token); }

HRESULT WebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
  return neueFenster_.dazu(handler, token);
}
HRESULT WebView::remove_NewWindowRequested(EventRegistrationToken token) { return neueFenster_.weg(token); }

void WebView::spieleAnfrage(const std::wstring& adresse) {
  nlohmann::json zeile = {{"adresse", schmal(adresse)}};
  // A request reaches the handlers only when a catch-all filter was added and at least one handler
  // is registered. Either one alone is not enough.
  if (filter_.empty() || anfragen_.leer()) {
    // A real web view would fetch it from the network.
    zeile["ungefiltert"] = true;
    protokolliere("Ressource", zeile);
    return;
  }
  Halter<AnfrageEreignis> ereignis = uebernimm(new AnfrageEreignis(adresse));
  // The handlers run synchronously, so any response they set is present on the argument object by
  // the next line.
  anfragen_.melde(this, ereignis.get());
  // Responses come from the environment's CreateWebResourceResponse, so they are ours.
  if (auto* antwort = static_cast<Antwort*>(ereignis->antwort())) {
    // The response's description is merged into the log line. Any key it shares with adresse
    // replaces that value.
    zeile.update(antwort->beschreibung());
  } else {
    zeile["ohne_antwort"] = true;
  }
  protokolliere("Ressource", zeile);
}

void WebView::spieleNachricht(const std::wstring& text, const std::wstring& herkunft, bool alsJson) {
  // The message is logged before dispatch, so in the protocol it comes ahead of anything the
  // handlers log.
  protokolliere("Nachricht", {{"text", schmal(text)}, {"herkunft", schmal(herkunft)}, {"json", alsJson}});
  Halter<Nachricht> nachricht = uebernimm(new Nachricht(text, herkunft, alsJson));
  nachrichten_.melde(this, nachricht.get());
}

void WebView::spieleNavigation(bool gelungen, int status) {
  protokolliere("NavigationCompleted", {{"gelungen", gelungen}, {"status", status}});
  Halter<NavigationFertig> args =
      uebernimm(new NavigationFertig(gelungen, static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status)));
  navigationen_.melde(this, args.get());
}

void WebView::spieleProzessfehler(int art) {
  protokolliere("ProcessFailed", {{"art", art}});
  Halter<ProzessFehler> args =
      uebernimm(new ProzessFehler(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(art)));
  prozessfehler_.melde(this, args.get());
}

void WebView::spieleNeuesFenster(const std::wstring& adresse) {
  Halter<NeuesFenster> args = uebernimm(new NeuesFenster(adresse));
  // The handlers run first, so the logged popup value reflects whatever they decided on the
  // argument object.
  neueFenster_.melde(this, args.get());
  // What the runtime does once the handlers have returned.
  protokolliere("NewWindowRequested", {{"adresse", schmal(adresse)}, {"popup", args->oeffnetPopup()}});
}

HRESULT Steuerelement::get_IsVisible(BOOL* sichtbar) {
  if (sichtbar == nullptr) return E_POINTER;
  *sichtbar = sichtbar_;
  return S_OK;
}

HRESULT Steuerelement::put_IsVisible(BOOL sichtbar) {
  protokolliere("put_IsVisible", {{"wert", sichtbar != FALSE}});
  // The raw BOOL is kept, so a value such as 2 is read back as 2, while the log shows only true.
  sichtbar_ = sichtbar;
  return S_OK;
}

HRESULT Steuerelement::get_Bounds(RECT* rahmen) {
  if (rahmen == nullptr) return E_POINTER;
  *rahmen = rahmen_;
  return S_OK;
}

HRESULT Steuerelement::put_Bounds(RECT rahmen) {
  protokolliere(
      "put_Bounds",
      {{"links", rahmen.left}, {"oben", rahmen.top}, {"rechts", rahmen.right}, {"unten", rahmen.bottom}});
  // The rectangle is stored without any check of its orientation or size.
  rahmen_ = rahmen;
  return S_OK;
}

HRESULT Steuerelement::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON grund) {
  // Only the reason's number is logged; focus state is not kept.
  protokolliere("MoveFocus", {{"grund", static_cast<int>(grund)}});
  return S_OK;
}

HRESULT Steuerelement::get_ParentWindow(HWND* eltern) {
  if (eltern == nullptr) return E_POINTER;
  *eltern = eltern_;
  return S_OK;
}

HRESULT Steuerelement::NotifyParentWindowPositionChanged() {
  // This is logged only, and the stored bounds do not change.
  protokolliere("NotifyParentWindowPositionChanged");
  return S_OK;
}

HRESULT Steuerelement::Close() {
  // The controller is closed while its parent window exists; afterwards the
  // runtime can no longer take its child windows down cleanly.
  const bool eltern = IsWindow(eltern_) != FALSE;
  protokolliere("Close", {{"eltern", eltern}});
  // When the parent window is already gone, nothing is marked closed. The web view keeps running
  // scripts and get_CoreWebView2 still hands it out.
  if (!eltern) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  geschlossen_ = true;
  // A second Close with a live parent succeeds again, because marking already closed objects
  // changes nothing.
  webView_->schliesse();
  return S_OK;
}

HRESULT Steuerelement::get_CoreWebView2(ICoreWebView2** webView) {
  if (webView == nullptr) return E_POINTER;
  *webView = geschlossen_ ? nullptr : webView_.weitergeben();
  return S_OK;
}

HRESULT Steuerelement::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* farbe) {
  if (farbe == nullptr) return E_POINTER;
  *farbe = farbe_;
  return S_OK;
}

HRESULT Steuerelement::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR farbe) {
  protokolliere("put_DefaultBackgroundColor",
                {{"a", farbe.A}, {"r", farbe.R}, {"g", farbe.G}, {"b", farbe.B}});
  // The colour is stored as given; its alpha value is not checked.
  farbe_ = farbe;
  return S_OK;
}

HRESULT Steuerelement::get_AllowExternalDrop(BOOL* erlaubt) {
  if (erlaubt == nullptr) return E_POINTER;
  *erlaubt = ablegen_;
  return S_OK;
}

HRESULT Steuerelement::put_AllowExternalDrop(BOOL erlaubt) {
  protokolliere("put_AllowExternalDrop", {{"wert", erlaubt != FALSE}});
  // As with visibility, the raw BOOL is stored and returned unchanged.
  ablegen_ = erlaubt;
  return S_OK;
}

}  // namespace kelvora::attrappe
