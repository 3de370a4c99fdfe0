/*
 * Tests the RFC 3339 helpers. istRfc3339 is checked against a table of good and bad strings,
 * liesRfc3339 is expected to give ordered instants or nullopt, and jetztRfc3339 is expected to
 * produce valid UTC text. The comparison cases cross offsets, midnight, a leap day, the epoch and
 * sub-second fractions.
 */
#include "kern/grundlagen/zeit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::kern {
namespace {

// The bad cases cover lowercase t or z, a missing or colon-less offset, an empty fraction,
// impossible dates, hour 24, second 60, offsets of 24 hours or 60 minutes, and white space at
// either end. 1900 is refused as a leap year, while 2000 and 2024 are accepted.
TEST(Zeit, Rfc3339) {
  struct {
    std::string text;
    bool gueltig;
  } const faelle[] = {
      {"2024-05-01T10:00:00Z", true},       {"2024-05-01T10:00:00+02:00", true},
      {"2024-05-01T08:00:00.5Z", true},     {"2024-05-01T08:00:00.123456789-11:30", true},
      {"2024-02-29T00:00:00Z", true},       {"2000-02-29T23:59:59Z", true},
      {"0000-01-01T00:00:00Z", true},       {"2024-05-01 10:00:00", false},
      {"2024-05-01T10:00:00", false},       {"2024-05-01t10:00:00Z", false},
      {"2024-05-01T10:00:00z", false},      {"2024-05-01T10:00:00+0200", false},
      {"2024-05-01T10:00:00+02", false},    {"2024-05-01T10:00:00.Z", false},
      {"2024-05-01T10:00Z", false},         {"2024-5-01T10:00:00Z", false},
      {"2023-02-29T00:00:00Z", false},      {"1900-02-29T00:00:00Z", false},
      {"2024-04-31T00:00:00Z", false},      {"2024-13-01T00:00:00Z", false},
      {"2024-00-01T00:00:00Z", false},      {"2024-05-00T00:00:00Z", false},
      {"2024-05-01T24:00:00Z", false},      {"2024-05-01T10:60:00Z", false},
      {"2024-05-01T10:00:60Z", false},      {"2024-05-01T10:00:00+24:00", false},
      {"2024-05-01T10:00:00+02:60", false}, {"2024-05-01T10:00:00Z\n", false},
      {" 2024-05-01T10:00:00Z", false},     {"", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(istRfc3339(f.text), f.gueltig);
  }
}

TEST(Zeit, InstantsCompareAcrossOffsetsAndFractions) {
  struct {
    std::string frueher, spaeter;
  } const faelle[] = {
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000000001Z"},
      {"2024-05-01T10:00:00+02:00", "2024-05-01T09:00:00Z"},  // 08:00 UTC against 09:00 UTC
      {"2024-05-01T23:30:00-01:00", "2024-05-02T00:31:00Z"},  // across midnight
      {"2024-02-28T12:00:00Z", "2024-02-29T00:00:00Z"},       // leap day
      {"1969-12-31T23:59:59Z", "1970-01-01T00:00:00Z"},       // before the epoch
      {"2024-05-01T10:00:00.1234567891Z", "2024-05-01T10:00:00.123456790Z"},
  };
  // The last case has ten fraction digits, which still compare at nanosecond resolution:
  // .1234567891 is 123456789 ns, one below .123456790.
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.frueher + " < " + f.spaeter);
    const auto a = liesRfc3339(f.frueher);
    const auto b = liesRfc3339(f.spaeter);
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
  }
  EXPECT_EQ(liesRfc3339("2024-05-01T12:00:00+02:00"), liesRfc3339("2024-05-01T10:00:00.000Z"));
  // 2001-09-09T01:46:40Z is exactly 1000000000 seconds after 1970-01-01T00:00:00Z, which ties the
  // first field of Zeitpunkt to that epoch and to seconds.
  EXPECT_EQ(liesRfc3339("2001-09-09T01:46:40Z"), (Zeitpunkt{1000000000, 0}));
  EXPECT_EQ(liesRfc3339("2024-05-01T10:00:00"), std::nullopt);
}

TEST(Zeit, NowIsValidRfc3339InUtc) {
  const std::string jetzt = jetztRfc3339();
  EXPECT_TRUE(istRfc3339(jetzt)) << jetzt;
  EXPECT_TRUE(jetzt.ends_with("Z")) << jetzt;
  // 20 characters is exactly YYYY-MM-DDTHH:MM:SSZ, so the current time carries no fraction.
  EXPECT_EQ(jetzt.size(), 20u) << jetzt;
}

}  // namespace
}  // namespace kelvora::kern
