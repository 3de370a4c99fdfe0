// The signature check, the key text and base64url. Ed25519 signatures are
// deterministic and their file form is canonical, so exactly one signature
// file is accepted for a manifest, and only for that manifest.
#include <cstdint>
#include <string>
#include <vector>

#include "hilfe/testschluessel.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/echtheit/signatur.hpp"
#include "pruefe.hpp"

namespace {

using kelvora::fuzz::pruefe;
namespace kern = kelvora::kern;

// Built once per process through the static in the harness. echt is initialised from schluessel
// and manifest, so both must stay declared above it.
struct Aufbau {
  kelvora::test::Testschluessel schluessel;
  const std::string manifest = R"({"schema":1,"release":"2024.05-1"})";
  std::string echt = schluessel.signaturdatei(manifest);
  std::vector<kern::Pruefschluessel> kandidaten;
  Aufbau() {
    auto pub = kern::LiesOeffentlichenSchluessel(schluessel.text());
    pruefe(pub.has_value(), "the test key reads");
    // The test key is the only candidate, in the main role.
    kandidaten.push_back({kern::Rolle::Haupt, schluessel.id(), *pub});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  static const Aufbau a;
  const std::string_view text = kelvora::fuzz::alsText(daten, groesse);

  const bool alsSignatur = kern::pruefeSignaturMit(a.kandidaten, a.manifest, text, {}).has_value();
  // With the input as the signature file, the check must pass exactly when the input equals the
  // genuine file byte for byte.
  pruefe(alsSignatur == (text == a.echt), "only the genuine signature file is accepted");
  const bool alsManifest = kern::pruefeSignaturMit(a.kandidaten, text, a.echt, {}).has_value();
  // With the input as the manifest, the genuine signature must fit only the exact manifest text.
  pruefe(alsManifest == (text == a.manifest), "the genuine signature fits only its manifest");
  const std::vector<std::string> gesperrt = {a.schluessel.id()};
  // With the key's ID blocked, no input passes, even when it is used as both the manifest and the
  // signature.
  pruefe(!kern::pruefeSignaturMit(a.kandidaten, text, text, gesperrt).has_value(),
         "a blocked main key verifies nothing");

  // Any input that reads as a public key must write and read back to the same key.
  if (auto pub = kern::LiesOeffentlichenSchluessel(text)) {
    auto wieder = kern::LiesOeffentlichenSchluessel(kern::SchluesselText(*pub));
    pruefe(wieder.has_value() && *wieder == *pub, "a key's text reads back to the key");
  }
  // 32 and 64 bytes are the sizes of an Ed25519 public key and an Ed25519 signature.
  for (const std::size_t n : {std::size_t{32}, std::size_t{64}}) {
    if (auto bytes = kern::dekodiereKanonisch(text, n)) {
      pruefe(bytes->size() == n, "canonical base64url decodes to the asked length");
      pruefe(kern::kodiereBase64url(*bytes) == text, "canonical base64url has exactly one text");
    }
  }
  return 0;
}
