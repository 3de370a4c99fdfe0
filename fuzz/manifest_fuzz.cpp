// The manifest parser: an accepted manifest is written and parsed again to the
// same manifest, and every refusal names a reason.
#include <cstdint>
#include <string>

#include "kern/echtheit/manifest.hpp"
#include "pruefe.hpp"

namespace {

std::string alsJson(const kelvora::kern::Manifest& m) {
  kelvora::kern::json::Schreiber s(true);
  kelvora::kern::schreibeJson(s, m);
  return s.ergebnis();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  using kelvora::fuzz::pruefe;
  auto m = kelvora::kern::ParseManifest(kelvora::fuzz::alsText(daten, groesse));
  if (!m) {
    pruefe(!m.error().text().empty(), "a refusal names its reason");
    return 0;
  }
  const std::string geschrieben = alsJson(*m);
  auto wieder = kelvora::kern::ParseManifest(geschrieben);
  pruefe(wieder.has_value(), "a written manifest parses");
  pruefe(alsJson(*wieder) == geschrieben, "parse and write round-trip");
  pruefe(wieder->Angebot() == m->Angebot() && wieder->Files == m->Files,
         "offer and files survive the round trip");
  return 0;
}
