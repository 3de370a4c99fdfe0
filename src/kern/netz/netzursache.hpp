// What went wrong on the way to the server, in German and with the step a
// player can take. libcurl's own text never reaches a message: it stays in
// the error's data, for tests and for whoever debugs a report.
#pragma once

#include <cstdint>
#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/zeit.hpp"

namespace kelvora::kern {

// The kinds of failure a player can tell apart and act on.
enum class Netzart : std::uint8_t {
  KeineVerbindung,
  NameUnbekannt,
  Zeitueberschreitung,
  Abbruch,  // the connection broke off during the transfer
  Zertifikat,
  TLS,
  Proxy,
  Sonstiges,
};

// One failed transfer as libcurl reported it.
struct Transportlage {
  int Code = 0;                // the CURLcode
  std::string CurlText;        // libcurl's own words
  long Pruefergebnis = 0;      // the certificate check's result (an X509_V_ERR_* value), 0 when none
  long ProxyAntwort = 0;       // the proxy's answer to CONNECT, 0 when none
  std::string Host;            // the server's name, without port
  std::string Proxy;           // host:port of the proxy in use; empty without one
  std::string ProxyVariable;   // the variable that names it
  std::int64_t Empfangen = 0;  // body bytes received
  std::int64_t Erwartet = -1;  // the declared length, -1 when unknown
  bool KopfDa = false;         // the response headers had arrived
  Zeitpunkt Jetzt;             // the computer's clock when it failed
};

// The data a transport error carries.
struct Transportfehler {
  Netzart Art = Netzart::Sonstiges;
  int Code = 0;
  std::string CurlText;
};

// The German error for a failed transfer.
Fehler transportFehler(const Transportlage& lage);

// A transfer whose context ended: its deadline ran out (German, with the
// next step) or the caller cancelled. `grund` stays findable.
Fehler kontextEnde(const Fehler& grund);

// The same broken transfer, counted over the whole file: "after X of Y bytes".
// `ursache` stays findable.
Fehler abbruchNach(const Fehler& ursache, std::int64_t empfangen, std::int64_t erwartet);

// True when `f` is a connection that broke off during the transfer, which a
// range request may continue.
bool istAbbruch(const Fehler& f);

// What to do after an HTTP answer with status `code`, beginning with "; ";
// `wiederholenNach` is the server's Retry-After in seconds, -1 when none.
std::string statusHinweis(int code, std::int64_t wiederholenNach);

// `t` on this computer's clock in its local time: "17.12.2026 21:05".
std::string ortszeit(Zeitpunkt t);

}  // namespace kelvora::kern
