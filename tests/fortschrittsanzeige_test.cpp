// The download progress a person sees on a terminal: what is drawn, when it
// is drawn again, and that a pipe gets nothing.
#include "kern/netz/fortschrittsanzeige.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvora::kern {
namespace {

using namespace std::chrono_literals;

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
    EXPECT_EQ(schritt(1000ms, 153600), "\rDownload: 50 % (150 KB von 300 KB, 150 KB/s, noch 0:01)");
    // The same per cent soon after: nothing new to show.
    EXPECT_EQ(schritt(100ms, 153700), "");
    // A trickle shows its falling rate and the time left growing; blanks
    // cover what the longer line left.
    EXPECT_EQ(schritt(1000ms, 154000), "\rDownload: 50 % (150 KB von 300 KB, 72 KB/s, noch 0:03) ");
    EXPECT_EQ(schritt(5000ms, 154100), "\rDownload: 50 % (150 KB von 300 KB, 20 Bytes/s, noch 2:07:35)");
    // At the end no time is left to tell.
    EXPECT_EQ(schritt(1000ms, 307200), "\rDownload: 100 % (300 KB von 300 KB, 25 KB/s)                ");
    aus.str("");
  }
  // Gone again when the download is over.
  const std::string leer(60, ' ');
  EXPECT_EQ(aus.str(), "\r" + leer + "\r");
}

}  // namespace
}  // namespace kelvora::kern
