// One HTTPS GET through libcurl, on a fresh handle, driven step by step so
// that the caller's context, an idle watchdog and the wait for the response
// headers are checked while it waits. Redirects are not followed here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/adresse.hpp"
#include "kern/netz/proxywahl.hpp"

namespace kelvora::kern {

// The settings of the HTTPS client. Certificates are always verified against
// the system's roots and OpenSSL's SSL_CERT_FILE / SSL_CERT_DIR; proxies come
// from HTTPS_PROXY / https_proxy and NO_PROXY / no_proxy (proxywahl.hpp).
struct HttpKlient {
  // Connecting including the TLS handshake.
  std::chrono::milliseconds TLSFrist{std::chrono::seconds(20)};
  // From sending the request until the response headers are complete.
  std::chrono::milliseconds Antwortfrist{std::chrono::seconds(30)};
};

// Called while a transfer waits; may end the context (the idle watchdog does).
using Warteschritt = std::function<void()>;

// The rest of a file from byte `Ab` on, asked for with a range request that
// the server honours only while `Validator` (an ETag or a Last-Modified date
// of the first answer) still names the same file.
struct Fortsetzung {
  std::int64_t Ab = 0;
  std::string Validator;
};

class HttpAbruf {
 public:
  // Prepares the request; nothing is sent before `start`.
  HttpAbruf(const Kontext& ctx, const Adresse& adresse, const HttpKlient& klient, Warteschritt beiWarten,
            std::optional<Fortsetzung> fortsetzung = std::nullopt);
  ~HttpAbruf();
  HttpAbruf(const HttpAbruf&) = delete;
  HttpAbruf& operator=(const HttpAbruf&) = delete;

  // Sends the request and waits until the response headers are complete.
  Status start();

  int code() const { return code_; }
  // The status line as received without the protocol: "404 Not Found".
  const std::string& status() const { return status_; }
  const std::string& weiterleitung() const { return location_; }
  // The declared Content-Length; -1 when there is none, or when the answer
  // came compressed (the data read are the decompressed file).
  std::int64_t laenge() const;
  // The answer came with a Content-Encoding other than identity.
  bool kodiert() const { return kodiert_; }
  // What identifies this version of the file for a later range request: the
  // ETag when it is a strong one, else Last-Modified; empty when neither.
  std::string validator() const;
  // The Content-Range header of a 206 answer, as received.
  const std::string& bereich() const { return bereich_; }
  // Retry-After in seconds from now; -1 when the answer has none.
  std::int64_t wiederholenNach() const;

  // Reads body data into `ziel`; 0 at the end.
  Resultat<std::size_t> lies(std::span<char> ziel);

 private:
  struct Curl;
  static std::size_t kopfzeile(char* daten, std::size_t groesse, std::size_t anzahl, void* selbst);
  static std::size_t empfange(char* daten, std::size_t groesse, std::size_t anzahl, void* selbst);

  // Drives the transfer until `bereit()` holds or it ended.
  template <class Bereit>
  Status warte(Bereit bereit);
  Status schritt();
  Fehler abrufFehler(const Fehler& ursache) const;
  Fehler kontextFehler(const Fehler& grund) const;
  Fehler transferFehler(int code) const;

  std::unique_ptr<Curl> curl_;
  Kontext ctx_;
  std::string url_;
  std::string anzeige_;   // the address for messages, password hidden
  std::string hostName_;  // the server's name without port
  std::optional<Fortsetzung> fortsetzung_;
  std::optional<Proxy> proxy_;
  Fehler proxyFehler_;  // the proxy variable holds no readable address
  HttpKlient klient_;
  Warteschritt beiWarten_;
  std::chrono::steady_clock::time_point beginn_;

  bool kopfFertig_ = false;
  int code_ = 0;
  std::string status_;
  std::string location_;
  bool kodiert_ = false;  // a Content-Encoding other than identity
  std::string etag_;
  std::string geaendert_;  // Last-Modified
  std::string bereich_;
  std::string wiederholen_;  // Retry-After
  std::int64_t empfangen_ = 0;

  std::string puffer_;
  std::size_t gelesen_ = 0;
  bool pausiert_ = false;
  bool fertig_ = false;
  int ergebnis_ = 0;
};

}  // namespace kelvora::kern
