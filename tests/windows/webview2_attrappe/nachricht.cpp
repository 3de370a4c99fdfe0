#include "nachricht.hpp"

#include <nlohmann/json.hpp>

#include "protokoll.hpp"

namespace kelvora::attrappe {

HRESULT Nachricht::get_Source(LPWSTR* herkunft) {
  if (herkunft == nullptr) return E_POINTER;
  *herkunft = fuerAufrufer(herkunft_);
  return S_OK;
}

HRESULT Nachricht::get_WebMessageAsJson(LPWSTR* json) {
  if (json == nullptr) return E_POINTER;
  *json = fuerAufrufer(alsJson_ ? text_ : breit(nlohmann::json(schmal(text_)).dump()));
  return S_OK;
}

HRESULT Nachricht::TryGetWebMessageAsString(LPWSTR* text) {
  if (text == nullptr) return E_POINTER;
  // A posted value that is no string fails, as the documentation says.
  if (alsJson_) {
    *text = nullptr;
    return E_INVALIDARG;
  }
  *text = fuerAufrufer(text_);
  return S_OK;
}

}  // namespace kelvora::attrappe
