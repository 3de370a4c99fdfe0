// Quoting, formatting and version comparison. The input is split at its first
// line feed into two texts.
#include <cstdint>
#include <string>

#include "kern/echtheit/manifest.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/json.hpp"
#include "pruefe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  using kelvora::fuzz::pruefe;
  namespace kern = kelvora::kern;
  const std::string_view ganz = kelvora::fuzz::alsText(daten, groesse);
  const auto trenner = ganz.find('\n');
  const std::string_view a = ganz.substr(0, trenner);
  const std::string_view b =
      trenner == std::string_view::npos ? std::string_view() : ganz.substr(trenner + 1);

  // Quoting: one line of text between quotes, no raw control characters, and
  // the same as the %q verb.
  const std::string q = kern::quote(a);
  pruefe(q.size() >= 2 && q.front() == '"' && q.back() == '"', "a quoted text stands in quotes");
  for (const char c : q) {
    const auto u = static_cast<unsigned char>(c);
    pruefe(u >= 0x20 && u != 0x7f, "a quoted text holds no control byte");
  }
  pruefe(kern::format("%q", a) == q, "%q quotes like quote");
  pruefe(kern::format("%s|%s", a, b) == std::string(a) + "|" + std::string(b),
         "%s inserts the text as it is");
  pruefe(kern::json::lies(kern::format("%q", "x")).has_value(), "a quoted plain text is JSON");

  // Version comparison: defined exactly for versions, reflexive, antisymmetric.
  auto ab = kern::VergleicheVersion(a, b);
  auto ba = kern::VergleicheVersion(b, a);
  pruefe(ab.has_value() == (kern::istVersion(a) && kern::istVersion(b)),
         "comparable exactly when both are versions");
  pruefe(ab.has_value() == ba.has_value(), "comparison is symmetric in what it accepts");
  if (ab) {
    pruefe(*ab == -*ba, "comparison is antisymmetric");
    pruefe(*kern::VergleicheVersion(a, a) == 0, "a version equals itself");
    pruefe((*ab == 0) == (a == b), "every version has exactly one text");
  }
  return 0;
}
