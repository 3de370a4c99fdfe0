// The web view, its settings and its controller: each call the host makes is
// written to the protocol; the page's side is played from the control
// folder's orders (auftraege.cpp).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com_objekt.hpp"
#include "handler.hpp"

namespace kelvora::attrappe {

// The listed IIDs let the object answer for the settings interfaces up to the fourth. Only the
// setters below are overridden; every other method comes from the StummelICoreWebView2Settings4
// base.
class Einstellungen
    : public ComObjekt<StummelICoreWebView2Settings4, IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2,
                       IID_ICoreWebView2Settings3, IID_ICoreWebView2Settings4> {
 public:
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL an) override;
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL an) override;
};

// Handlers registered for one event, by token.
template <class Handler>
class Ereignis {
 public:
  // Rejects a null handler or token with E_POINTER. Otherwise it stores the handler under a new
  // token and writes that token out.
  HRESULT dazu(Handler* handler, EventRegistrationToken* token);
  // Removes the handler with that token, if there is one.
  HRESULT weg(EventRegistrationToken token);
  template <class Args>
  void melde(ICoreWebView2* quelle, Args* args) {
    // A copy: a handler may unregister itself.
    std::map<__int64, Halter<Handler>> jetzt = handler_;
    // The map is ordered, so handlers run in registration order. Because they run from the copy, a
    // handler added during dispatch first runs on the next event. A handler removed by an earlier
    // one in the same round is still invoked.
    for (auto& [token, handler] : jetzt) {
      // An ImHandler lives for exactly one Invoke.
      ImHandler laeuft;
      // The handler's HRESULT is ignored, so a failing handler does not stop the rest.
      handler->Invoke(quelle, args);
    }
  }
  // spieleAnfrage uses this to decide whether a request is handed to handlers at all.
  bool leer() const { return handler_.empty(); }

 private:
  std::map<__int64, Halter<Handler>> handler_;
  // This is the next token to hand out. Each event has its own counter.
  __int64 naechster_ = 1;
};

// Records host calls and plays page-side events to the registered handlers. Its closed state is
// set only through schliesse.
class WebView : public ComObjekt<StummelICoreWebView2, IID_ICoreWebView2> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** einstellungen) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR adresse) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR skript,
                                          ICoreWebView2ExecuteScriptCompletedHandler* fertig) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR muster,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT kontext) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;

  // The page's side, played from the control folder.
  void spieleAnfrage(const std::wstring& adresse);
  // `text` is the posted string, or with `alsJson` the JSON of a value that is no string.
  void spieleNachricht(const std::wstring& text, const std::wstring& herkunft, bool alsJson);
  // status is cast straight to COREWEBVIEW2_WEB_ERROR_STATUS.
  void spieleNavigation(bool gelungen, int status);
  // art is cast straight to COREWEBVIEW2_PROCESS_FAILED_KIND.
  void spieleProzessfehler(int art);
  // The handlers decide on the popup before the request is logged.
  void spieleNeuesFenster(const std::wstring& adresse);
  // After Close: scripts are no longer run.
  void schliesse() { geschlossen_ = true; }

 private:
  // Created once with the web view and handed out by every get_Settings.
  Halter<Einstellungen> einstellungen_ = uebernimm(new Einstellungen);
  // Only ever holds "*" entries; AddWebResourceRequestedFilter stores nothing else.
  std::vector<std::wstring> filter_;
  Ereignis<ICoreWebView2WebResourceRequestedEventHandler> anfragen_;
  Ereignis<ICoreWebView2WebMessageReceivedEventHandler> nachrichten_;
  Ereignis<ICoreWebView2NavigationCompletedEventHandler> navigationen_;
  Ereignis<ICoreWebView2ProcessFailedEventHandler> prozessfehler_;
  Ereignis<ICoreWebView2NewWindowRequestedEventHandler> neueFenster_;
  // Set only by schliesse, and only checked by ExecuteScript.
  bool geschlossen_ = false;
};

// Answers for the controller interfaces up to the fourth. It owns exactly one web view and keeps
// the view state that the getters return.
class Steuerelement : public ComObjekt<StummelICoreWebView2Controller4, IID_ICoreWebView2Controller,
                                       IID_ICoreWebView2Controller2, IID_ICoreWebView2Controller3,
                                       IID_ICoreWebView2Controller4> {
 public:
  // The parent handle is not checked here; only Close tests it with IsWindow.
  explicit Steuerelement(HWND eltern) : eltern_(eltern) {}
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* sichtbar) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL sichtbar) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* rahmen) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT rahmen) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON grund) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* eltern) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* farbe) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR farbe) override;
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* erlaubt) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL erlaubt) override;

  HWND eltern() const { return eltern_; }
  // Unlike get_CoreWebView2, this still returns the web view after Close. The controller keeps
  // ownership of the returned pointer.
  WebView* webView() const { return webView_.get(); }

 private:
  HWND eltern_;
  // One web view is created per controller, at construction.
  Halter<WebView> webView_ = uebernimm(new WebView);
  // The bounds are all zero until put_Bounds is called.
  RECT rahmen_{};
  // The controller starts visible and allows external drops.
  BOOL sichtbar_ = TRUE;
  BOOL ablegen_ = TRUE;
  // The fields are A, R, G, B, so the default background is opaque white.
  COREWEBVIEW2_COLOR farbe_{255, 255, 255, 255};
  // This is separate from the web view's own flag. Close sets both.
  bool geschlossen_ = false;
};

}  // namespace kelvora::attrappe
