// Addresses: what splits is written and split again to the same parts, a
// password never shows in the hidden form, and the redirect rule follows only
// HTTPS on exactly the first host. The input is split at its first line feed
// into the first request and the redirect target.
#include <cstdint>
#include <string>
#include <vector>

#include "kern/netz/adresse.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/weiterleitung.hpp"
#include "pruefe.hpp"

namespace {

using kelvora::fuzz::pruefe;
using kelvora::kern::Adresse;

bool gleich(const Adresse& a, const Adresse& b) {
  return a.Schema == b.Schema && a.MitAutoritaet == b.MitAutoritaet && a.Zugang == b.Zugang &&
         a.Host == b.Host && a.Pfad == b.Pfad && a.Abfrage == b.Abfrage && a.Fragment == b.Fragment;
}

void pruefeZerlegung(std::string_view roh) {
  auto u = kelvora::kern::zerlegeAdresse(roh);
  if (!u) return;
  auto wieder = kelvora::kern::zerlegeAdresse(u->text());
  pruefe(wieder.has_value(), "the text of an address splits again");
  pruefe(gleich(*u, *wieder), "split and text round-trip");
  pruefe(wieder->text() == u->text(), "the text form is stable");
  if (u->Zugang && u->Zugang->find(':') != std::string::npos) {
    // The hidden form is still an address, its user information the name and "xxxxx".
    const std::string name = u->Zugang->substr(0, u->Zugang->find(':'));
    auto verdeckt = kelvora::kern::zerlegeAdresse(u->verdeckt());
    pruefe(verdeckt.has_value() && verdeckt->Zugang == name + ":xxxxx", "the hidden form shows no password");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view ganz = kelvora::fuzz::alsText(daten, groesse);
  const auto trenner = ganz.find('\n');
  const std::string_view erste = ganz.substr(0, trenner);
  const std::string_view ziel =
      trenner == std::string_view::npos ? std::string_view() : ganz.substr(trenner + 1);
  pruefeZerlegung(erste);
  pruefeZerlegung(ziel);

  auto quelle = kelvora::kern::leseQuelle(erste);
  if (!quelle || quelle->Schema != "https") return 0;
  auto ref = kelvora::kern::zerlegeAdresse(ziel);
  if (!ref) return 0;
  const Adresse weiter = kelvora::kern::loeseAuf(*quelle, *ref);
  std::vector<Adresse> via = {*quelle};
  const bool erlaubt = kelvora::kern::pruefeWeiterleitung(weiter, via).has_value();
  pruefe(erlaubt == (weiter.Schema == "https" && weiter.Host == quelle->Host),
         "a redirect is followed exactly to HTTPS on the first host");
  via.resize(5, *quelle);
  pruefe(!kelvora::kern::pruefeWeiterleitung(*quelle, via).has_value(), "the fifth request is the last");
  return 0;
}
