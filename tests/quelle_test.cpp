#include "kern/netz/quelle.hpp"

#include <gtest/gtest.h>

namespace kelvora::kern {
namespace {

TEST(PruefeQuelle, AcceptedAddresses) {
  for (const char* roh :
       {"https://example.org/manifest.json", "HTTPS://example.org/a/manifest.json",
        "https://example.org:8443/m.json?x=1#frag", "https://[::1]:8443/m.json", "file:///tmp/manifest.json",
        "FILE:///tmp/m.json", "file://server/freigabe/m.json", "file:relativ/m.json"}) {
    SCOPED_TRACE(roh);
    EXPECT_TRUE(PruefeQuelle(roh).has_value()) << PruefeQuelle(roh).fehler().text();
  }
}

TEST(PruefeQuelle, RefusedAddresses) {
  struct Fall {
    const char* roh;
    const char* meldung;
  };
  const Fall faelle[] = {
      {"http://example.org/m.json",
       "Adresse \"http://example.org/m.json\" abgelehnt: nur HTTPS (oder file:// für Tests) ist erlaubt"},
      {"ftp://example.org/m.json",
       "Adresse \"ftp://example.org/m.json\" abgelehnt: nur HTTPS (oder file:// für Tests) ist erlaubt"},
      {"manifest.json",
       "Adresse \"manifest.json\" abgelehnt: nur HTTPS (oder file:// für Tests) ist erlaubt"},
      {"", "Adresse \"\" abgelehnt: nur HTTPS (oder file:// für Tests) ist erlaubt"},
      {"https://nutzer@example.org/m.json", "Adresse mit Zugangsdaten abgelehnt"},
      {"https://nutzer:geheim@example.org/m.json", "Adresse mit Zugangsdaten abgelehnt"},
      {"https://@example.org/m.json", "Adresse mit Zugangsdaten abgelehnt"},
      {"https:///m.json", "Adresse \"https:///m.json\" ohne Host"},
      {"https:m.json", "Adresse \"https:m.json\" ohne Host"},
      {"https://", "Adresse \"https://\" ohne Host"},
      {"https://:8443/m.json", "Adresse \"https://:8443/m.json\" ohne Host"},
      {"https://nutzer@:/m.json", "Adresse \"https://nutzer@:/m.json\" ohne Host"},
      {"file://", "Datei-Adresse \"file://\" ohne Pfad"},
      {"file:", "Datei-Adresse \"file:\" ohne Pfad"},
      {"https://example.org/%zz",
       "ungültige Adresse \"https://example.org/%zz\": invalid URL escape \"%zz\""},
      {"https://example.org/a b",
       "ungültige Adresse \"https://example.org/a b\": invalid control character or space in URL"},
      {":m.json", "ungültige Adresse \":m.json\": missing protocol scheme"},
      {"http://anna:geheim@example.org/m.json",
       "Adresse \"http://anna:xxxxx@example.org/m.json\" abgelehnt: nur HTTPS (oder file:// für Tests) ist "
       "erlaubt"},
      {"https://anna:geheim@/m.json", "Adresse \"https://anna:xxxxx@/m.json\" ohne Host"},
      {"https://anna:geheim@example.org/%zz",
       "ungültige Adresse \"https://anna:xxxxx@example.org/%zz\": invalid URL escape \"%zz\""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.roh);
    auto r = PruefeQuelle(f.roh);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), f.meldung);
  }
}

TEST(PruefeQuelle, AnInvalidPortIsReportedByTheParser) {
  auto r = PruefeQuelle("https://example.org:99999/m.json");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().text().starts_with("ungültige Adresse \"https://example.org:99999/m.json\": "))
      << r.error().text();
}

}  // namespace
}  // namespace kelvora::kern
