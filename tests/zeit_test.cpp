#include "kern/zeit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::kern {
namespace {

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

TEST(Zeit, NowIsValidRfc3339InUtc) {
  const std::string jetzt = jetztRfc3339();
  EXPECT_TRUE(istRfc3339(jetzt)) << jetzt;
  EXPECT_TRUE(jetzt.ends_with("Z")) << jetzt;
  EXPECT_EQ(jetzt.size(), 20u) << jetzt;
}

}  // namespace
}  // namespace kelvora::kern
