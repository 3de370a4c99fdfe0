// The test programs' main: Google Test and Google Mock as gmock_main starts
// them, and one rule on top. A test is registered only where it can run
// (tests/CMakeLists.txt), so a test that skips has found something missing
// that the run should have had: it fails, with its reason shown above.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class UeberspringenIstFehler : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (test.result()->Skipped()) ADD_FAILURE() << "skipped: what it needs is missing (reason above)";
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // After the printer: it shows the failure added here under this test.
  ::testing::UnitTest::GetInstance()->listeners().Append(new UeberspringenIstFehler);
  return RUN_ALL_TESTS();
}
