/*
 * Event arguments that answer the host's getters from values fixed at construction. Every getter
 * returns E_POINTER for a null out-pointer. NeuesFenster also records what the host sets, so
 * oeffnetPopup can tell whether the runtime would open a popup.
 */
#include "ereignisse.hpp"

#include "protokoll.hpp"

namespace kelvora::attrappe {

HRESULT ProzessFehler::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* art) {
  if (art == nullptr) return E_POINTER;
  *art = art_;
  return S_OK;
}

HRESULT NavigationFertig::get_IsSuccess(BOOL* gelungen) {
  if (gelungen == nullptr) return E_POINTER;
  *gelungen = gelungen_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT NavigationFertig::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT NavigationFertig::get_NavigationId(UINT64* id) {
  if (id == nullptr) return E_POINTER;
  *id = 1;
  // Every navigation reports the same id, 1.
  return S_OK;
}

HRESULT NeuesFenster::get_Uri(LPWSTR* adresse) {
  if (adresse == nullptr) return E_POINTER;
  *adresse = fuerAufrufer(adresse_);
  return S_OK;
}

HRESULT NeuesFenster::put_Handled(BOOL erledigt) {
  erledigt_ = erledigt;
  return S_OK;
}

HRESULT NeuesFenster::get_Handled(BOOL* erledigt) {
  if (erledigt == nullptr) return E_POINTER;
  *erledigt = erledigt_;
  return S_OK;
}

HRESULT NeuesFenster::put_NewWindow(ICoreWebView2* fenster) {
  // Only whether a view was given is kept. The view itself is neither held nor returned.
  eigenesFenster_ = fenster != nullptr;
  return S_OK;
}

HRESULT NeuesFenster::get_NewWindow(ICoreWebView2** fenster) {
  if (fenster == nullptr) return E_POINTER;
  *fenster = nullptr;
  return S_OK;
}

HRESULT NeuesFenster::get_IsUserInitiated(BOOL* vomNutzer) {
  if (vomNutzer == nullptr) return E_POINTER;
  *vomNutzer = TRUE;
  return S_OK;
}

}  // namespace kelvora::attrappe
