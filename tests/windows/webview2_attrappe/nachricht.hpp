// A web message as the page posts it: a string, with the address of the
// document that sent it.
#pragma once

#include <string>

#include "com_objekt.hpp"

namespace kelvora::attrappe {

class Nachricht : public ComObjekt<StummelICoreWebView2WebMessageReceivedEventArgs,
                                   IID_ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // `alsJson`: `text` is the JSON of a posted value that is no string.
  Nachricht(std::wstring text, std::wstring herkunft, bool alsJson)
      : text_(std::move(text)), herkunft_(std::move(herkunft)), alsJson_(alsJson) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* herkunft) override;
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

 private:
  std::wstring text_;
  std::wstring herkunft_;
  bool alsJson_;
};

}  // namespace kelvora::attrappe
