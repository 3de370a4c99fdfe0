// The download progress a person sees on a terminal: what is drawn, when it
// is drawn again, and that a pipe gets nothing.
#include "kern/netz/fortschrittsanzeige.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvora::kern {
namespace {

using namespace std::chrono_literals;

TEST(Fortschrittsanzeige, SizesReadInBinaryUnitsWithAGermanComma) {
  const std::pair<std::int64_t, const char*> faelle[] = {
      {0, "0 Bytes"},
      {1023, "1023 Bytes"},
      {1024, "1,0 KiB"},
      {1536, "1,5 KiB"},
      {(200LL << 20) + (1LL << 19), "200,5 MiB"},
      {(3LL << 30) + (1LL << 30) / 5 + 1, "3,2 GiB"},
  };
  for (const auto& [bytes, text] : faelle) EXPECT_EQ(groesseText(bytes), text) << bytes;
}

TEST(Fortschrittsanzeige, WithoutATerminalNothingIsDrawn) {
  std::ostringstream aus;
  {
    Fortschrittsanzeige anzeige(aus, false, "Download");
    EXPECT_FALSE(anzeige.fn());
    anzeige.raeume();
  }
  EXPECT_EQ(aus.str(), "");
}

TEST(Fortschrittsanzeige, RedrawsInPlaceOnANewPercentOrAfterAQuarterSecond) {
  std::ostringstream aus;
  auto jetzt = std::chrono::steady_clock::time_point{} + 10s;
  {
    Fortschrittsanzeige anzeige(aus, true, "Download", [&jetzt] { return jetzt; });
    const FortschrittFn fn = anzeige.fn();
    ASSERT_TRUE(fn);
    const auto schritt = [&](std::chrono::milliseconds spaeter, std::int64_t geladen) {
      jetzt += spaeter;
      aus.str("");
      fn(geladen, 307200);
      return aus.str();
    };
    EXPECT_EQ(schritt(1000ms, 153600), "\rDownload: 50 % (150,0 KiB von 300,0 KiB, 150,0 KiB/s)");
    // The same per cent soon after: nothing new to show.
    EXPECT_EQ(schritt(100ms, 153700), "");
    // A trickle still shows its falling rate; blanks cover what the longer line left.
    EXPECT_EQ(schritt(1000ms, 154000), "\rDownload: 50 % (150,3 KiB von 300,0 KiB, 71,6 KiB/s) ");
    EXPECT_EQ(schritt(5000ms, 154100), "\rDownload: 50 % (150,4 KiB von 300,0 KiB, 21,1 KiB/s) ");
    EXPECT_EQ(schritt(1000ms, 307200), "\rDownload: 100 % (300,0 KiB von 300,0 KiB, 37,0 KiB/s)");
    aus.str("");
  }
  // Gone again when the download is over.
  const std::string leer(53, ' ');
  EXPECT_EQ(aus.str(), "\r" + leer + "\r");
}

}  // namespace
}  // namespace kelvora::kern
