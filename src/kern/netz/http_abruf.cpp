/*
 * Drives one HTTPS request through libcurl's multi interface on the caller's own thread. start
 * builds the headers and options, then pumps the transfer until the response header is complete.
 * The static callbacks kopfzeile and empfange store the header fields and buffer the body. lies
 * hands out the buffer and pumps again when it is empty, pausing and resuming curl so the buffer
 * stays bounded. Every error carries the libcurl details and, when a proxy is used, the proxy's
 * name.
 */
#include "kern/netz/http_abruf.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/netzursache.hpp"
#include "kern/netz/statustext.hpp"
#include "kern/system/vertrauen.hpp"

namespace kelvora::kern {

namespace {

// One read of the response body at most; curl is paused when this much waits.
constexpr std::size_t PufferGrenze = 65536;
// How long one wait for the socket lasts before the context and watchdog are checked again.
constexpr int PollMillisekunden = 20;

void curlEinmalStarten() {
  // curl_global_init runs only once, even when several threads start downloads.
  static std::once_flag einmal;
  std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool beginntOhneGross(std::string_view zeile, std::string_view praefix) {
  // praefix must be given in lower case; only the line's characters are lowered.
  if (zeile.size() < praefix.size()) return false;
  return std::equal(praefix.begin(), praefix.end(), zeile.begin(),
                    [](char p, char z) { return p == std::tolower(static_cast<unsigned char>(z)); });
}

std::string_view ohneRand(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Trailing CR and LF are dropped too, since header lines arrive with their line end.
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// "name:port" → "name"; "[v6]:port" → "v6".
std::string ohnePort(std::string_view host) {
  // "[::1]:443" gives "::1" and "host:8080" gives "host".
  if (host.starts_with('[')) return std::string(host.substr(1, host.find(']') - 1));
  return std::string(host.substr(0, host.find(':')));
}

// A failure of libcurl itself, before or beside any transfer.
Fehler bibliotheksFehler(CURLcode code, std::string text) {
  Transportlage l;
  l.Code = code;
  l.CurlText = std::move(text);
  l.Jetzt = jetzt();
  return transportFehler(l);
}

}  // namespace

struct HttpAbruf::Curl {
  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
  curl_slist* Kopf = nullptr;
  char FehlerText[CURL_ERROR_SIZE] = {};

  ~Curl() {
    // The easy handle leaves the multi handle before either is cleaned up.
    if (Multi != nullptr && Easy != nullptr) curl_multi_remove_handle(Multi, Easy);
    if (Easy != nullptr) curl_easy_cleanup(Easy);
    if (Multi != nullptr) curl_multi_cleanup(Multi);
    curl_slist_free_all(Kopf);
  }
};

HttpAbruf::HttpAbruf(const Kontext& ctx, const Adresse& adresse, const HttpKlient& klient,
                     Warteschritt beiWarten, std::optional<Fortsetzung> fortsetzung)
    : curl_(std::make_unique<Curl>()),
      ctx_(ctx),
      url_(adresse.text()),
      anzeige_(adresse.verdeckt()),
      hostName_(ohnePort(adresse.Host)),
      fortsetzung_(std::move(fortsetzung)),
      klient_(klient),
      beiWarten_(std::move(beiWarten)) {
  // empfange accepts data until the buffer reaches PufferGrenze, so it can grow past it by one
  // delivery; twice the limit is reserved for that.
  puffer_.reserve(2 * PufferGrenze);
  auto proxy = proxyFuer(adresse);
  if (proxy) {
    proxy_ = std::move(*proxy);
  } else {
    // A proxy setting that cannot be read is kept and reported by start, not by the constructor.
    proxyFehler_ = proxy.error();
  }
}

HttpAbruf::~HttpAbruf() = default;

Fehler HttpAbruf::abrufFehler(const Fehler& ursache) const {
  // Through a proxy, the proxy may be the one that failed: it is named, its credentials never.
  if (proxy_) return fehler("über Proxy %s: %w", proxy_->Anzeige, ursache);
  return ursache;
}

Fehler HttpAbruf::kontextFehler(const Fehler& grund) const { return abrufFehler(kontextEnde(grund)); }

Fehler HttpAbruf::transferFehler(int code) const {
  Transportlage l;
  l.Code = code;
  // curl's error buffer holds the more specific message; the generic text for the code is used
  // only when it is empty.
  l.CurlText =
      curl_->FehlerText[0] != '\0' ? curl_->FehlerText : curl_easy_strerror(static_cast<CURLcode>(code));
  curl_easy_getinfo(curl_->Easy, CURLINFO_SSL_VERIFYRESULT, &l.Pruefergebnis);
  curl_easy_getinfo(curl_->Easy, CURLINFO_HTTP_CONNECTCODE, &l.ProxyAntwort);
  l.Host = hostName_;
  if (proxy_) {
    l.Proxy = proxy_->Anzeige;
    l.ProxyVariable = proxy_->Variable;
  }
  l.Empfangen = empfangen_;
  // A declared length means something only once the header is complete.
  l.Erwartet = kopfFertig_ ? laenge() : -1;
  l.KopfDa = kopfFertig_;
  l.Jetzt = jetzt();
  return abrufFehler(transportFehler(l));
}

Status HttpAbruf::start() {
  // A proxy address that cannot be read is never guessed at, nor quoted.
  if (proxyFehler_) return proxyFehler_;
  curlEinmalStarten();
  curl_->Multi = curl_multi_init();
  curl_->Easy = curl_easy_init();
  if (curl_->Multi == nullptr || curl_->Easy == nullptr) {
    // Without both handles no transfer can be set up; this is reported as lack of memory.
    return abrufFehler(bibliotheksFehler(CURLE_OUT_OF_MEMORY, "out of memory"));
  }
  const std::string agent = "User-Agent: Kelvora-Patcher/" + std::string(PatcherVersion);
  curl_->Kopf = curl_slist_append(curl_->Kopf, agent.c_str());
  curl_->Kopf = curl_slist_append(curl_->Kopf, "Cache-Control: no-cache");
  if (fortsetzung_) {
    // "Range: bytes=500-" asks for everything from byte 500; If-Range makes the server send the
    // whole file instead if its version changed.
    const std::string bereich = "Range: bytes=" + std::to_string(fortsetzung_->Ab) + "-";
    curl_->Kopf = curl_slist_append(curl_->Kopf, bereich.c_str());
    if (!fortsetzung_->Validator.empty()) {
      const std::string bedingung = "If-Range: " + fortsetzung_->Validator;
      curl_->Kopf = curl_slist_append(curl_->Kopf, bedingung.c_str());
    }
  }

  CURL* e = curl_->Easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  // Only HTTPS is allowed, and redirects are not followed: a Location header is only recorded.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // HTTP/2 where the server offers it (and libcurl was built with it), else HTTP/1.1.
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Every transfer compression libcurl can undo is accepted and undone, so a
  // compressed answer (a server's or a cache's choice) arrives as the file itself.
  // A range counts bytes of the file itself, so the rest of one is asked for plain.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, fortsetzung_ ? "identity" : "");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, curl_->Kopf);
  // libcurl must not use signals, since it runs inside the caller's thread.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  setzeVertrauen(e);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(klient_.TLSFrist.count()));
  // The proxy is chosen for this address alone (proxywahl); an empty text
  // turns libcurl's own look-up of the environment off.
  curl_easy_setopt(e, CURLOPT_PROXY, proxy_ ? proxy_->URL.c_str() : "");
  // The headers of a proxy's CONNECT answer do not reach kopfzeile, so they cannot be mistaken for
  // the server's.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(PufferGrenze));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curl_->FehlerText);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpAbruf::kopfzeile);
  // Both callbacks get this object, so it must stay at one address while the transfer runs.
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpAbruf::empfange);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  if (const CURLMcode mc = curl_multi_add_handle(curl_->Multi, e); mc != CURLM_OK) {
    return abrufFehler(bibliotheksFehler(CURLE_FAILED_INIT, curl_multi_strerror(mc)));
  }

  beginn_ = std::chrono::steady_clock::now();
  // Pumps until the header is complete; a transfer that ends successfully without a header makes
  // warte return too, hence the check after it.
  KELVORA_PRUEFE(warte([this] { return kopfFertig_; }));
  if (!kopfFertig_) return transferFehler(CURLE_GOT_NOTHING);
  return ok();
}

std::string HttpAbruf::validator() const {
  // A weak ETag may not be used in If-Range.
  if (!etag_.empty() && !etag_.starts_with("W/")) return etag_;
  return geaendert_;
}

std::int64_t HttpAbruf::wiederholenNach() const {
  if (wiederholen_.empty()) return -1;
  if (std::all_of(wiederholen_.begin(), wiederholen_.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // "120" gives 120 seconds; more than nine digits reads as unknown.
    return wiederholen_.size() > 9 ? -1 : std::stoll(wiederholen_);
  }
  const time_t wann = curl_getdate(wiederholen_.c_str(), nullptr);
  if (wann < 0) return -1;
  // An HTTP date already past gives 0, not a negative wait.
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(wann) - jetzt().Sekunden);
}

std::int64_t HttpAbruf::laenge() const {
  // A compressed answer declares the length of what was sent, not of the file.
  if (kodiert_) return -1;
  curl_off_t n = -1;
  // Without a Content-Length, curl reports -1, which is passed on as unknown.
  if (curl_easy_getinfo(curl_->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n) != CURLE_OK) return -1;
  return n;
}

Resultat<std::size_t> HttpAbruf::lies(std::span<char> ziel) {
  // A cancelled download stops at once, even with data still buffered.
  if (Fehler grund = ctx_.grund()) return kontextFehler(grund);
  // A drained buffer is emptied and curl resumed if empfange paused it, before new data is
  // awaited.
  if (gelesen_ == puffer_.size()) {
    puffer_.clear();
    gelesen_ = 0;
    if (pausiert_) {
      pausiert_ = false;
      curl_easy_pause(curl_->Easy, CURLPAUSE_CONT);
    }
    // When the transfer ends successfully with nothing buffered, warte returns and n below is 0,
    // which marks the end of the body.
    KELVORA_PRUEFE(warte([this] { return !puffer_.empty(); }));
  }
  const std::size_t n = std::min(ziel.size(), puffer_.size() - gelesen_);
  std::memcpy(ziel.data(), puffer_.data() + gelesen_, n);
  gelesen_ += n;
  return n;
}

Status HttpAbruf::schritt() {
  int laufend = 0;
  if (const CURLMcode mc = curl_multi_perform(curl_->Multi, &laufend); mc != CURLM_OK) {
    return abrufFehler(bibliotheksFehler(CURLE_FAILED_INIT, curl_multi_strerror(mc)));
  }
  int rest = 0;
  // A finished transfer is noted with its result; warte reports it only once the data already
  // buffered is no longer enough.
  while (CURLMsg* m = curl_multi_info_read(curl_->Multi, &rest)) {
    if (m->msg != CURLMSG_DONE) continue;
    fertig_ = true;
    ergebnis_ = m->data.result;
  }
  return ok();
}

template <class Bereit>
Status HttpAbruf::warte(Bereit bereit) {
  for (;;) {
    if (Fehler grund = ctx_.grund()) return kontextFehler(grund);
    KELVORA_PRUEFE(schritt());
    if (bereit()) return ok();
    if (fertig_) {
      if (ergebnis_ == CURLE_OK) return ok();
      return transferFehler(ergebnis_);
    }
    if (beiWarten_) beiWarten_();
    // The response deadline applies only before the header and counts from when the request was
    // sent: the pre-transfer time is 0 until then, so connecting does not count.
    if (!kopfFertig_) {
      curl_off_t gesendet = 0;
      curl_easy_getinfo(curl_->Easy, CURLINFO_PRETRANSFER_TIME_T, &gesendet);
      const auto seitSenden =
          std::chrono::steady_clock::now() - beginn_ - std::chrono::microseconds(gesendet);
      if (gesendet > 0 && seitSenden > klient_.Antwortfrist) {
        return abrufFehler(
            fehler("der Server hat nicht innerhalb von %v geantwortet; bitte später erneut versuchen.",
                   klient_.Antwortfrist));
      }
    }
    // Waits at most 20 ms for the socket, so cancellation and the deadline are checked regularly.
    curl_multi_poll(curl_->Multi, nullptr, 0, PollMillisekunden, nullptr);
  }
}

std::size_t HttpAbruf::kopfzeile(char* daten, std::size_t groesse, std::size_t anzahl, void* selbst) {
  auto* a = static_cast<HttpAbruf*>(selbst);
  const std::string_view zeile(daten, groesse * anzahl);
  // Each status line starts a new response, so the fields of an earlier one, such as an interim
  // 100, are cleared.
  if (zeile.starts_with("HTTP/")) {
    const auto leer = zeile.find(' ');
    a->status_ =
        leer == std::string_view::npos ? std::string() : std::string(ohneRand(zeile.substr(leer + 1)));
    a->location_.clear();
    a->kodiert_ = false;
    a->etag_.clear();
    a->geaendert_.clear();
    a->bereich_.clear();
    a->wiederholen_.clear();
    // atoi reads the leading number: "206 Partial Content" gives 206.
    a->code_ = std::atoi(a->status_.c_str());
    // HTTP/2 sends no reason phrase; the status reads as over HTTP/1.1.
    if (!a->status_.empty() && a->status_.find(' ') == std::string::npos) a->status_ = statusText(a->code_);
  } else if (beginntOhneGross(zeile, "location:")) {
    // Each offset is the length of the prefix it follows, e.g. 9 for "location:".
    a->location_ = std::string(ohneRand(zeile.substr(9)));
  } else if (beginntOhneGross(zeile, "content-encoding:")) {
    const std::string_view kodierung = ohneRand(zeile.substr(17));
    // Any coding other than identity makes the declared length that of the encoded data.
    a->kodiert_ = !kodierung.empty() && !beginntOhneGross(kodierung, "identity");
  } else if (beginntOhneGross(zeile, "etag:")) {
    a->etag_ = std::string(ohneRand(zeile.substr(5)));
  } else if (beginntOhneGross(zeile, "last-modified:")) {
    a->geaendert_ = std::string(ohneRand(zeile.substr(14)));
  } else if (beginntOhneGross(zeile, "content-range:")) {
    a->bereich_ = std::string(ohneRand(zeile.substr(14)));
  } else if (beginntOhneGross(zeile, "retry-after:")) {
    a->wiederholen_ = std::string(ohneRand(zeile.substr(12)));
  } else if (ohneRand(zeile).empty() && a->code_ >= 200) {
    // Interim 1xx answers are followed by the real one.
    a->kopfFertig_ = true;
  }
  // Returning the full size tells curl the line was taken.
  return groesse * anzahl;
}

std::size_t HttpAbruf::empfange(char* daten, std::size_t groesse, std::size_t anzahl, void* selbst) {
  auto* a = static_cast<HttpAbruf*>(selbst);
  // Returning CURL_WRITEFUNC_PAUSE makes libcurl keep this chunk and deliver it again after lies
  // resumes the transfer.
  if (a->puffer_.size() >= PufferGrenze) {
    a->pausiert_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  a->puffer_.append(daten, groesse * anzahl);
  // Counts only the bytes accepted, for the error report of a broken transfer.
  a->empfangen_ += static_cast<std::int64_t>(groesse * anzahl);
  return groesse * anzahl;
}

}  // namespace kelvora::kern
