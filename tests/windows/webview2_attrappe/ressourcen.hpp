// A page-file request as the web view plays it to the host, and the response
// the host builds for it: headers as one CR LF separated block, the body as a
// stream.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "com_objekt.hpp"

namespace kelvora::attrappe {

// Response headers kept as one CR LF separated block. AppendHeader extends the block, Contains and
// GetHeader search it through finde, and block() gives the raw text to the protocol.
class Antwortkopf
    : public ComObjekt<StummelICoreWebView2HttpResponseHeaders, IID_ICoreWebView2HttpResponseHeaders> {
 public:
  explicit Antwortkopf(std::wstring block) : block_(std::move(block)) {}
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR wert) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* da) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* wert) override;
  // The reference stays valid only while this object lives.
  const std::wstring& block() const { return block_; }

 private:
  // The lookup shared by Contains and GetHeader. wert may be null when only presence matters.
  bool finde(LPCWSTR name, std::wstring* wert) const;
  std::wstring block_;
};

// The response object that CreateWebResourceResponse hands out. The host may change its status,
// reason and body afterwards, and beschreibung reads whatever state is final.
class Antwort
    : public ComObjekt<StummelICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
 public:
  Antwort(IStream* inhalt, int status, LPCWSTR grund, LPCWSTR kopf);
  HRESULT STDMETHODCALLTYPE get_Content(IStream** inhalt) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* inhalt) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** kopf) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* grund) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR grund) override;

  // Status, reason and header block for the protocol; "inhalt" names the
  // file in the control folder that holds the body.
  nlohmann::json beschreibung() const;

 private:
  // Holds a reference to the host's body stream. It is null when the host gave none.
  Halter<IStream> inhalt_;
  int status_;
  std::wstring grund_;
  // Owned by the response and handed out with a new reference through get_Headers. AppendHeader
  // calls made by the host therefore show up in beschreibung.
  Halter<Antwortkopf> kopf_;
};

// A request that carries only its address.
class Anfrage
    : public ComObjekt<StummelICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
 public:
  explicit Anfrage(std::wstring adresse) : adresse_(std::move(adresse)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* adresse) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* methode) override;

 private:
  std::wstring adresse_;
};

// Creates its own request from the address. The response stays empty until the host calls
// put_Response.
class AnfrageEreignis : public ComObjekt<StummelICoreWebView2WebResourceRequestedEventArgs,
                                         IID_ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit AnfrageEreignis(std::wstring adresse) : anfrage_(uebernimm(new Anfrage(std::move(adresse)))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** anfrage) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** antwort) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* antwort) override;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* kontext) override;
  // A borrowed pointer without AddRef, valid while this event holds the response. It is null when
  // the host set none.
  ICoreWebView2WebResourceResponse* antwort() const { return antwort_.get(); }

 private:
  Halter<Anfrage> anfrage_;
  Halter<ICoreWebView2WebResourceResponse> antwort_;
};

}  // namespace kelvora::attrappe
