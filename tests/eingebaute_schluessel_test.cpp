// A build trusts exactly the two keys it was configured with. A plain build has
// none; the test tree therefore builds this file a second time with the test
// keys the release tool made, and passes their private halves in
// KELVORA_TEST_SCHLUESSEL (a folder holding haupt.key and reserve.key).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/echtheit/signatur.hpp"

namespace kelvora::kern {
namespace {

using test::fuehreAus;
using test::leseDatei;
using test::schreibeDatei;
using test::TempOrdner;

TEST(EingebauteSchluessel, ExactlyTheConfiguredOnesOrNone) {
  auto bund = EingebauterSchluesselbund();
  if (eingebauteSchluessel[0].empty() || eingebauteSchluessel[1].empty()) {
    // A build without key options refuses every manifest.
    ASSERT_FALSE(bund);
    EXPECT_TRUE(ist(bund.error(), ErrKeinePruefschluessel));
    EXPECT_EQ(bund.error().text(), ErrKeinePruefschluessel.Text);
    EXPECT_NE(bund.error().text().find(Webdomain), std::string::npos);
    return;
  }
  ASSERT_TRUE(bund) << bund.error().text();
  EXPECT_EQ(SchluesselText(bund->haupt().Pub), eingebauteSchluessel[0]);
  EXPECT_EQ(SchluesselText(bund->reserve().Pub), eingebauteSchluessel[1]);
}

TEST(EingebauteSchluessel, TheReleaseToolsSignaturesPassWithTheirRoles) {
  ASSERT_FALSE(eingebauteSchluessel[0].empty()) << "runs only in the build with the test keys";
  const char* schluessel = std::getenv("KELVORA_TEST_SCHLUESSEL");
  ASSERT_NE(schluessel, nullptr) << "a keyed test build needs KELVORA_TEST_SCHLUESSEL";
  auto bund = EingebauterSchluesselbund();
  ASSERT_TRUE(bund) << bund.error().text();

  TempOrdner ordner;
  const auto manifest = ordner / "manifest.json";
  schreibeDatei(manifest,
                "{\"schema\": 1, \"release\": \"2026.12\", \"created\": \"2026-12-01T10:00:00Z\"}\n");
  const auto fremd = (ordner / "fremd.key").string();
  ASSERT_EQ(fuehreAus(KELVORA_RELEASE_EXE, {"schluessel", "--privat", fremd}).code, 0);

  struct Fall {
    std::string privat;
    Rolle rolle;  // Keine: the signature must be refused
  };
  const Fall faelle[] = {
      {std::string(schluessel) + "/haupt.key", Rolle::Haupt},
      {std::string(schluessel) + "/reserve.key", Rolle::Reserve},
      {fremd, Rolle::Keine},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.privat);
    const auto lauf = fuehreAus(KELVORA_RELEASE_EXE, {"signieren", "--privat", f.privat, manifest.string()});
    ASSERT_EQ(lauf.code, 0) << lauf.fehler;
    auto rolle = bund->PruefeSignatur(leseDatei(manifest), leseDatei(ordner / "manifest.json.sig"), {});
    if (f.rolle == Rolle::Keine) {
      ASSERT_FALSE(rolle);
      EXPECT_TRUE(ist(rolle.error(), ErrSignatur));
      EXPECT_NE(rolle.error().text().find("unbekannte Schlüssel-ID"), std::string::npos)
          << rolle.error().text();
    } else {
      ASSERT_TRUE(rolle) << rolle.error().text();
      EXPECT_EQ(*rolle, f.rolle);
    }
  }
}

}  // namespace
}  // namespace kelvora::kern
