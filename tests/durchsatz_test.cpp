// The rate and time left of a download, and the sizes both front ends write.
#include "kern/netz/durchsatz.hpp"

#include <gtest/gtest.h>

namespace kelvora::kern {
namespace {

using namespace std::chrono_literals;

// The page's own examples and its edges read the same on the console.
TEST(Durchsatz, SizesReadAsThePageWritesThem) {
  const std::pair<std::int64_t, const char*> faelle[] = {
      {0, "0 Bytes"},
      {500, "500 Bytes"},
      {1023, "1023 Bytes"},
      {1024, "1 KB"},
      {1536, "2 KB"},
      {1048575, "1.024 KB"},
      {1048576, "1 MB"},
      {1572864, "1,5 MB"},
      {3355443, "3,2 MB"},
      {12319511, "11,7 MB"},
      {1048576LL * 1500, "1.500 MB"},
      {1048576LL * 1500 + 104858, "1.500,1 MB"},
  };
  for (const auto& [bytes, text] : faelle) EXPECT_EQ(GroesseText(bytes), text) << bytes;
}

TEST(Durchsatz, TimeLeftInMinutesAndSeconds) {
  const std::pair<std::int64_t, const char*> faelle[] = {
      {0, "noch 0:00"}, {7, "noch 0:07"}, {65, "noch 1:05"}, {3599, "noch 59:59"}, {3725, "noch 1:02:05"},
  };
  for (const auto& [sekunden, text] : faelle) EXPECT_EQ(RestText(sekunden), text) << sekunden;
}

// Nothing is guessed from the first instant; then the rate is that of the
// last five seconds, so a download that slows down shows it within them, and
// the time left follows the rate, rounded up.
TEST(Durchsatz, RateOfTheLastSecondsAndTimeLeft) {
  const auto beginn = std::chrono::steady_clock::time_point{} + 100s;
  Durchsatz d(beginn);
  d.Melde(beginn + 200ms, 200'000);
  EXPECT_EQ(d.Rate(), std::nullopt);
  EXPECT_EQ(d.RestSekunden(10'000'000), std::nullopt);

  // 1 MB/s for ten seconds, reported many times a second as a download does.
  for (int ms = 210; ms <= 10'000; ms += 10) d.Melde(beginn + std::chrono::milliseconds(ms), ms * 1'000);
  EXPECT_EQ(d.Rate(), 1'000'000);
  EXPECT_EQ(d.RestSekunden(10'000'000 + 1'500'000), 2);

  // Then a quarter of it: after two seconds the rate has fallen part of the
  // way, after five it is the new one.
  std::int64_t geladen = 10'000'000;
  for (int ms = 10; ms <= 5'000; ms += 10) {
    geladen += 2'500;
    d.Melde(beginn + 10s + std::chrono::milliseconds(ms), geladen);
    if (ms == 2'000) {
      ASSERT_TRUE(d.Rate());
      EXPECT_GT(*d.Rate(), 250'000);
      EXPECT_LT(*d.Rate(), 1'000'000);
    }
  }
  EXPECT_EQ(d.Rate(), 250'000);
  EXPECT_EQ(d.RestSekunden(geladen + 16'250'000), 65);
  EXPECT_EQ(d.RestSekunden(geladen), 0);

  // A stall: no bytes for five seconds, no time left that could be told.
  d.Melde(beginn + 20s, geladen);
  d.Melde(beginn + 21s, geladen);
  EXPECT_EQ(d.Rate(), 0);
  EXPECT_EQ(d.RestSekunden(geladen + 1), std::nullopt);
}

}  // namespace
}  // namespace kelvora::kern
