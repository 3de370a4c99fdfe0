// Page requests answered from memory: every load of the page's own scheme
// reaches `anfrage` on the window thread and gets the answer of `beantworte`
// with its status, reason and header block.
#include "fenster/antwort_gtk.hpp"

#include "fenster/gtkapi_gtk.hpp"
#include "fenster/seite.hpp"

namespace kelvora::fenster {

namespace {

// `kopf`'s lines "Name: Wert" (joined by CR LF) into `ziel`.
void kopfzeilen(const GtkApi& api, std::string_view kopf, SoupMessageHeaders* ziel) {
  while (!kopf.empty()) {
    const auto ende = kopf.find("\r\n");
    const std::string_view zeile = kopf.substr(0, ende);
    kopf = ende == std::string_view::npos ? std::string_view() : kopf.substr(ende + 2);
    const auto trenner = zeile.find(": ");
    if (trenner == std::string_view::npos) continue;
    const std::string name(zeile.substr(0, trenner));
    const std::string wert(zeile.substr(trenner + 2));
    api.soup_message_headers_append(ziel, name.c_str(), wert.c_str());
  }
}

// The value of the Content-Type line of `kopf`.
std::string inhaltsTyp(std::string_view kopf) {
  constexpr std::string_view name = "Content-Type: ";
  if (!kopf.starts_with(name)) return "application/octet-stream";
  kopf.remove_prefix(name.size());
  return std::string(kopf.substr(0, kopf.find("\r\n")));
}

}  // namespace

void anfrage(WebKitURISchemeRequest* req, gpointer) {
  const GtkApi& api = gtk();
  const char* uri = api.webkit_uri_scheme_request_get_uri(req);
  const SeitenAntwort a = beantworte(uri != nullptr ? uri : "");

  // The body is the embedded bytes or a fixed text, both alive for the whole
  // run, so the stream reads them in place.
  GBytes* bytes = api.g_bytes_new_static(a.Inhalt.data(), a.Inhalt.size());
  GInputStream* strom = api.g_memory_input_stream_new_from_bytes(bytes);
  api.g_bytes_unref(bytes);
  WebKitURISchemeResponse* antwort =
      api.webkit_uri_scheme_response_new(strom, static_cast<gint64>(a.Inhalt.size()));
  api.webkit_uri_scheme_response_set_status(antwort, static_cast<guint>(a.Status), a.Grund.c_str());
  api.webkit_uri_scheme_response_set_content_type(antwort, inhaltsTyp(a.Kopf).c_str());
  SoupMessageHeaders* kopf = api.soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  kopfzeilen(api, a.Kopf, kopf);
  api.webkit_uri_scheme_response_set_http_headers(antwort, kopf);
  api.webkit_uri_scheme_request_finish_with_response(req, antwort);
  api.g_object_unref(antwort);
  api.g_object_unref(strom);
}

}  // namespace kelvora::fenster
