#include "kern/grundlagen/kontext.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kelvora::kern {
namespace {

using namespace std::chrono_literals;
using Uhr = Kontext::Uhr;

// Long enough that no test run reaches it; a test that waits this long has failed.
constexpr auto nie = 24h;

TEST(Kontext, BackgroundRunsUntilCancelled) {
  Kontext k = Kontext::hintergrund();
  EXPECT_FALSE(k.beendet());
  EXPECT_FALSE(k.grund());
  EXPECT_FALSE(k.frist().has_value());
  k.abbrechen();
  EXPECT_TRUE(ist(k.grund(), ErrKontextAbgebrochen));
  EXPECT_EQ(k.grund().text(), "context canceled");
}

TEST(Kontext, CancellingAParentEndsEveryDescendantButNotTheOtherWay) {
  Kontext wurzel = Kontext::hintergrund();
  Kontext kind = wurzel.mitAbbruch();
  Kontext enkel = kind.mitZeitlimit(nie);
  Kontext geschwister = wurzel.mitAbbruch();

  enkel.abbrechen();
  EXPECT_TRUE(enkel.beendet());
  EXPECT_FALSE(kind.beendet());

  kind.abbrechen();
  EXPECT_FALSE(wurzel.beendet());
  EXPECT_FALSE(geschwister.beendet());

  wurzel.abbrechen();
  EXPECT_TRUE(ist(geschwister.grund(), ErrKontextAbgebrochen));
  // Deriving from an ended context gives an ended context with the same reason.
  EXPECT_TRUE(ist(wurzel.mitAbbruch().grund(), ErrKontextAbgebrochen));
  EXPECT_TRUE(ist(wurzel.mitZeitlimit(nie).grund(), ErrKontextAbgebrochen));
}

TEST(Kontext, DeadlineGivesItsOwnReasonAndTheEarlierDeadlineRules) {
  Kontext wurzel = Kontext::hintergrund();
  Kontext vorbei = wurzel.mitFrist(Uhr::now() - 1s);
  EXPECT_TRUE(ist(vorbei.grund(), ErrKontextFrist));
  EXPECT_EQ(vorbei.grund().text(), "context deadline exceeded");
  EXPECT_FALSE(wurzel.beendet());
  // The first reason stays: a later cancel does not change it.
  vorbei.abbrechen();
  EXPECT_TRUE(ist(vorbei.grund(), ErrKontextFrist));
  // A child of an expired context has run out of time too.
  EXPECT_TRUE(ist(vorbei.mitAbbruch().grund(), ErrKontextFrist));

  const auto frueh = Uhr::now() + 1h;
  Kontext eltern = wurzel.mitFrist(frueh);
  EXPECT_EQ(eltern.mitFrist(frueh + 1h).frist(), frueh);
  EXPECT_EQ(eltern.mitAbbruch().frist(), frueh);
  EXPECT_EQ(eltern.mitFrist(frueh - 30min).frist(), frueh - 30min);
  EXPECT_TRUE(ist(eltern.mitFrist(Uhr::now() - 1ms).grund(), ErrKontextFrist));
  EXPECT_FALSE(eltern.beendet());

  eltern.abbrechen();
  EXPECT_TRUE(ist(eltern.grund(), ErrKontextAbgebrochen));
}

TEST(Kontext, WaitEndsWhenCancelledFromAnotherThread) {
  Kontext wurzel = Kontext::hintergrund();
  Kontext kind = wurzel.mitAbbruch();
  std::thread abbrecher([&] { wurzel.abbrechen(); });
  EXPECT_FALSE(kind.warte(nie));
  abbrecher.join();
  EXPECT_TRUE(ist(kind.grund(), ErrKontextAbgebrochen));
}

TEST(Kontext, WaitEndsAtAnExpiredDeadlineAndRunsOutOtherwise) {
  EXPECT_FALSE(Kontext::hintergrund().mitFrist(Uhr::now() - 1s).warte(nie));
  Kontext frei = Kontext::hintergrund();
  EXPECT_TRUE(frei.warte(0ms));
  EXPECT_FALSE(frei.beendet());
}

}  // namespace
}  // namespace kelvora::kern
