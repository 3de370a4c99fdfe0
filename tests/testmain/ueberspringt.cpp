// A test program whose one test skips, as a test that finds what it needs
// missing did before: under the tests' main it must fail.
#include <gtest/gtest.h>

TEST(Probe, Ueberspringt) { GTEST_SKIP() << "KELVORA_TEST_PROBE fehlt"; }
