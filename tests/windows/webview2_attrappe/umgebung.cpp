// The two functions the patcher takes from the WebView2 loader, and the
// environment they lead to. Without a control folder the stand-in still
// answers, it only writes no protocol; a file "keine-laufzeit" in the folder
// makes it answer as a computer without the runtime.
#include "auftraege.hpp"
#include "protokoll.hpp"
#include "ressourcen.hpp"
#include "spaeter.hpp"
#include "webview.hpp"

namespace kelvora::attrappe {
namespace {

// The version text reported by GetAvailableCoreWebView2BrowserVersionString and
// get_BrowserVersionString.
constexpr wchar_t version[] = L"120.0.2210.91";

// Where the host's window lies, with the work area and the DPI it was placed by.
nlohmann::json fensterLage(HWND eltern) {
  // "eltern" is false for a null or destroyed window. GetWindowRect then fails, and "rahmen" is
  // left out.
  nlohmann::json lage = {{"eltern", eltern != nullptr && IsWindow(eltern)}};
  RECT r{};
  // r is reused, so the work area overwrites the frame rectangle once it has been logged.
  if (GetWindowRect(eltern, &r)) lage["rahmen"] = {r.left, r.top, r.right, r.bottom};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
    lage["arbeitsbereich"] = {r.left, r.top, r.right, r.bottom};
  // The system DPI, not the DPI of the window's monitor.
  lage["dpi"] = GetDpiForSystem();
  return lage;
}

class Umgebung : public ComObjekt<StummelICoreWebView2Environment, IID_ICoreWebView2Environment> {
 public:
  // The call is logged before the handler is checked, so a null handler still appears in the
  // protocol. The handler is held by the lambda's copy of the holder until spaeter runs it from
  // the message loop, after this call has returned.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND eltern, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* fertig) override {
    protokolliere("CreateCoreWebView2Controller", fensterLage(eltern));
    if (fertig == nullptr) return E_POINTER;
    Halter<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(fertig);
    spaeter([eltern, handler] {
      // Each call makes a new control. beginneAuftraege sees it before Invoke, so orders apply to
      // it. The handler gets it without an extra reference, so it must AddRef to keep it past the
      // call.
      Halter<Steuerelement> steuerelement = uebernimm(new Steuerelement(eltern));
      beginneAuftraege(steuerelement);
      handler->Invoke(S_OK, steuerelement.get());
    });
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* inhalt, int status, LPCWSTR grund,
                                                      LPCWSTR kopf,
                                                      ICoreWebView2WebResourceResponse** antwort) override {
    if (antwort == nullptr) return E_POINTER;
    *antwort = new Antwort(inhalt, status, grund, kopf);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = fuerAufrufer(version);
    return S_OK;
  }
};

// True only with a control folder that contains a file "keine-laufzeit".
bool ohneLaufzeit() {
  return !steuerordner().empty() &&
         GetFileAttributesW((steuerordner() + L"\\keine-laufzeit").c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace
}  // namespace kelvora::attrappe

using namespace kelvora::attrappe;

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserordner,
                                                                               LPWSTR* versionText) {
  // Logged before the null check, so even a failing call shows up in the protocol.
  protokolliere("GetAvailableCoreWebView2BrowserVersionString", {{"browserordner", schmal(browserordner)}});
  if (versionText == nullptr) return E_POINTER;
  // Answers as a computer without the runtime: a null text and file-not-found.
  if (ohneLaufzeit()) {
    *versionText = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  *versionText = fuerAufrufer(version);
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserordner, PCWSTR datenordner, ICoreWebView2EnvironmentOptions* optionen,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* fertig) {
  protokolliere("CreateCoreWebView2EnvironmentWithOptions", {{"browserordner", schmal(browserordner)},
                                                             {"datenordner", schmal(datenordner)},
                                                             {"optionen", optionen != nullptr}});
  if (fertig == nullptr) return E_POINTER;
  // Without the runtime, the failure is returned at once and the handler is never called.
  if (ohneLaufzeit()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  Halter<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(fertig);
  // A new environment is made for each call. Once Invoke returns, the holder releases its
  // reference.
  spaeter([handler] {
    Halter<Umgebung> umgebung = uebernimm(new Umgebung);
    handler->Invoke(S_OK, umgebung.get());
  });
  return S_OK;
}
