// The arguments of the events the control folder raises: a failed process of
// the runtime, a finished navigation and a page's request for a new window.
#pragma once

#include <string>

#include "com_objekt.hpp"

namespace kelvora::attrappe {

class ProzessFehler
    : public ComObjekt<StummelICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProzessFehler(COREWEBVIEW2_PROCESS_FAILED_KIND art) : art_(art) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* art) override;

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND art_;
};

class NavigationFertig : public ComObjekt<StummelICoreWebView2NavigationCompletedEventArgs,
                                          IID_ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationFertig(bool gelungen, COREWEBVIEW2_WEB_ERROR_STATUS status)
      : gelungen_(gelungen), status_(status) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* gelungen) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

 private:
  bool gelungen_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
};

// Unless the host marks it handled or hands over a web view of its own, the
// runtime opens the address in a popup window of its own.
class NeuesFenster : public ComObjekt<StummelICoreWebView2NewWindowRequestedEventArgs,
                                      IID_ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NeuesFenster(std::wstring adresse) : adresse_(std::move(adresse)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* adresse) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL erledigt) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* erledigt) override;
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* fenster) override;
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** fenster) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* vomNutzer) override;

  bool oeffnetPopup() const { return !erledigt_ && !eigenesFenster_; }

 private:
  std::wstring adresse_;
  BOOL erledigt_ = FALSE;
  bool eigenesFenster_ = false;
};

}  // namespace kelvora::attrappe
