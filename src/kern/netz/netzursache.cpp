#include "kern/netz/netzursache.hpp"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <ctime>
#include <mutex>

#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/kontext.hpp"

namespace kelvora::kern {

namespace {

constexpr std::string_view NochmalVersuchen = "bitte die Internetverbindung prüfen und erneut versuchen.";

Netzart artVon(const Transportlage& l) {
  if (!l.Proxy.empty() && l.ProxyAntwort >= 300) return Netzart::Proxy;
  switch (l.Code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Netzart::Proxy;
    case CURLE_COULDNT_RESOLVE_HOST:
      return Netzart::NameUnbekannt;
    case CURLE_COULDNT_CONNECT:
      return l.Proxy.empty() ? Netzart::KeineVerbindung : Netzart::Proxy;
    case CURLE_OPERATION_TIMEDOUT:
      return Netzart::Zeitueberschreitung;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return Netzart::Abbruch;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return Netzart::Zertifikat;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return Netzart::TLS;
    default:
      return Netzart::Sonstiges;
  }
}

std::string zertifikatText(const Transportlage& l) {
  if (l.Code == CURLE_SSL_CACERT_BADFILE) {
    return "die Liste der vertrauenswürdigen Zertifikate dieses Computers ist nicht lesbar; bitte die "
           "Zertifikatseinstellungen des Systems prüfen.";
  }
  const std::string uhr = "; bitte Datum und Uhrzeit dieses Computers prüfen (er zeigt " + ortszeit(l.Jetzt) +
                          ") und erneut versuchen.";
  switch (l.Pruefergebnis) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "das Zertifikat des Servers ist abgelaufen" + uhr;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "das Zertifikat des Servers ist noch nicht gültig" + uhr;
    default:
      return "dem Zertifikat des Servers wird nicht vertraut (es ist für einen anderen Namen ausgestellt "
             "oder "
             "stammt von keiner bekannten Stelle). Oft leitet ein Firmen- oder Schulnetz, ein WLAN mit "
             "Anmeldeseite oder ein Virenscanner die Verbindung um; bitte dort anmelden, ein anderes Netz "
             "versuchen oder es später erneut versuchen.";
  }
}

std::string abbruchText(std::int64_t empfangen, std::int64_t erwartet) {
  if (erwartet >= 0) {
    return format("die Verbindung ist nach %d von %d Bytes abgebrochen; %s", empfangen, erwartet,
                  NochmalVersuchen);
  }
  return format("die Verbindung ist nach %d Bytes abgebrochen; %s", empfangen, NochmalVersuchen);
}

std::string text(Netzart art, const Transportlage& l) {
  switch (art) {
    case Netzart::KeineVerbindung:
      return "der Server nimmt keine Verbindung an; bitte die Internetverbindung prüfen und es später erneut "
             "versuchen.";
    case Netzart::NameUnbekannt:
      return format(
          "der Name %s wurde nicht gefunden (keine Internetverbindung oder ein Fehler im "
          "Namensdienst); %s",
          l.Host, NochmalVersuchen);
    case Netzart::Zeitueberschreitung:
      return l.KopfDa ? "Zeitüberschreitung, der Server sendet nicht weiter; " + std::string(NochmalVersuchen)
                      : "Zeitüberschreitung beim Verbindungsaufbau; " + std::string(NochmalVersuchen);
    case Netzart::Abbruch:
      if (!l.KopfDa) {
        return "der Server hat die Verbindung ohne Antwort beendet; bitte die Internetverbindung prüfen und "
               "es "
               "später erneut versuchen.";
      }
      return abbruchText(l.Empfangen, l.Erwartet);
    case Netzart::Zertifikat:
      return zertifikatText(l);
    case Netzart::TLS:
      return "die sichere Verbindung (TLS) zum Server kam nicht zustande; bitte später erneut versuchen. "
             "Bleibt "
             "der Fehler, stört vielleicht ein Virenscanner oder das Netz die Verbindung.";
    case Netzart::Proxy:
      if (l.ProxyAntwort == 407) {
        return format(
            "der Proxy verlangt eine Anmeldung, und Benutzername oder Passwort fehlen oder stimmen "
            "nicht; bitte in %s als http://benutzer:passwort@host:port angeben, Sonderzeichen "
            "prozentkodiert (@ als %%40).",
            l.ProxyVariable);
      }
      if (l.ProxyAntwort >= 300) {
        return format(
            "der Proxy lässt die Verbindung nicht zu (Antwort %d); bitte den Betreiber des Netzes "
            "fragen oder die Einstellung in %s prüfen.",
            l.ProxyAntwort, l.ProxyVariable);
      }
      if (l.Code == CURLE_COULDNT_RESOLVE_PROXY) {
        return format("der Name des Proxys wurde nicht gefunden; bitte die Einstellung in %s prüfen.",
                      l.ProxyVariable);
      }
      return format(
          "keine Verbindung zum Proxy; bitte prüfen, ob er läuft und in %s richtig eingetragen ist.",
          l.ProxyVariable);
    case Netzart::Sonstiges:
      break;
  }
  if (l.Code == CURLE_BAD_CONTENT_ENCODING) {
    return "der Server hat die Daten in einer Kompression geschickt, die dieser Patcher nicht lesen kann; "
           "bitte "
           "später erneut versuchen. Bleibt der Fehler, im Discord melden.";
  }
  if (l.Code == CURLE_OUT_OF_MEMORY) {
    return "zu wenig Arbeitsspeicher; bitte andere Programme schließen und erneut versuchen.";
  }
  return format("Netzwerkfehler (Nummer %d); %s", l.Code, NochmalVersuchen);
}

}  // namespace

Fehler transportFehler(const Transportlage& lage) {
  const Netzart art = artVon(lage);
  return Fehler::mitDaten(text(art, lage), Transportfehler{art, lage.Code, lage.CurlText});
}

Fehler kontextEnde(const Fehler& grund) {
  if (ist(grund, ErrKontextFrist)) {
    return Fehler::umhuellt("keine Antwort in der vorgesehenen Zeit; " + std::string(NochmalVersuchen),
                            grund);
  }
  return Fehler::umhuellt("der Vorgang wurde abgebrochen", grund);
}

Fehler abbruchNach(const Fehler& ursache, std::int64_t empfangen, std::int64_t erwartet) {
  return Fehler::umhuellt(abbruchText(empfangen, erwartet), ursache);
}

bool istAbbruch(const Fehler& f) {
  const auto* t = finde<Transportfehler>(f);
  return t != nullptr && t->Art == Netzart::Abbruch;
}

std::string statusHinweis(int code, std::int64_t wiederholenNach) {
  if (code == 429 || code == 503) {
    if (wiederholenNach < 0)
      return "; der Server ist gerade ausgelastet, bitte in einigen Minuten erneut versuchen.";
    const std::int64_t minuten = std::max<std::int64_t>(1, (wiederholenNach + 59) / 60);
    return format("; der Server ist gerade ausgelastet, bitte in %d %s erneut versuchen.", minuten,
                  minuten == 1 ? "Minute" : "Minuten");
  }
  if (code == 404 || code == 410)
    return "; die Datei liegt nicht auf dem Server, bitte später erneut versuchen.";
  if (code == 401 || code == 403) {
    return "; der Server verweigert den Zugriff, bitte später erneut versuchen. Bleibt der Fehler, im "
           "Discord "
           "melden.";
  }
  if (code >= 500) return "; Störung beim Server, bitte später erneut versuchen.";
  return "; bitte später erneut versuchen.";
}

std::string ortszeit(Zeitpunkt t) {
  // localtime_r and localtime_s differ between the platforms; the standard one is guarded instead.
  static std::mutex mu;
  const std::lock_guard lock(mu);
  const auto sekunden = static_cast<std::time_t>(t.Sekunden);
  const std::tm* ort = std::localtime(&sekunden);
  if (ort == nullptr) return "?";
  char puffer[32];
  if (std::strftime(puffer, sizeof puffer, "%d.%m.%Y %H:%M", ort) == 0) return "?";
  return puffer;
}

}  // namespace kelvora::kern
