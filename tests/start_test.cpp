/*
 * Tests for starte. The fixture swaps the global hooks eigeneExe and hintergrundAufraeumen and the
 * buffer of std::cout, so each starte call records the executable the background clean-up was
 * started for and what the run printed. TearDown restores all three. A run whose parsed -version
 * flag is true starts no clean-up. Every other run starts it once, for the path eigeneExe returns,
 * even when it fails. A last test calls the real eigeneExe.
 */
#include "main/start.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvora {
namespace {

// Replaces the start-up collaborators and standard output for one test.
class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    altExe_ = eigeneExe;
    altAufraeumen_ = hintergrundAufraeumen;
    // rdbuf returns the previous buffer, which TearDown must put back; otherwise std::cout would
    // keep writing into the destroyed ostringstream.
    altAusgabe_ = std::cout.rdbuf(ausgabe_.rdbuf());
    eigeneExe = [] { return std::string("/opt/kelvora/Kelvora-Patcher"); };
    hintergrundAufraeumen = [this](const std::string& exe) {
      aufgeraeumt_.push_back(exe);
      return std::unique_ptr<Hintergrundaufraeumen>();
    };
  }
  void TearDown() override {
    std::cout.rdbuf(altAusgabe_);
    eigeneExe = altExe_;
    hintergrundAufraeumen = altAufraeumen_;
  }

  std::ostringstream ausgabe_;
  std::vector<std::string> aufgeraeumt_;

 private:
  std::function<std::string()> altExe_;
  std::function<std::unique_ptr<Hintergrundaufraeumen>(const std::string&)> altAufraeumen_;
  std::streambuf* altAusgabe_ = nullptr;
};

TEST_F(StartTest, VersionRunStartsNoCleanUp) {
  EXPECT_EQ(starte({"--version"}), 0);
  EXPECT_TRUE(aufgeraeumt_.empty());
  // Even with the conflicting --pruefen and --rueckgaengig, a set -version starts no clean-up, and
  // the call still returns 2 for the conflict.
  EXPECT_EQ(starte({"--konsole", "-version", "--pruefen", "--rueckgaengig"}), 2);
  EXPECT_TRUE(aufgeraeumt_.empty());
}

TEST_F(StartTest, EveryOtherRunStartsTheCleanUpForTheOwnExecutable) {
  // -version=false turns the flag off, so this counts as an ordinary run and starts the clean-up
  // before the conflict is reported.
  EXPECT_EQ(starte({"-version=false", "--konsole", "--pruefen", "--rueckgaengig"}), 2);
  EXPECT_EQ(starte({"--konsole", "abc"}), 2);
  EXPECT_EQ(aufgeraeumt_,
            (std::vector<std::string>{"/opt/kelvora/Kelvora-Patcher", "/opt/kelvora/Kelvora-Patcher"}));
  EXPECT_EQ(ausgabe_.str(),
            "FEHLER: --rueckgaengig und --pruefen schließen sich aus\n"
            "FEHLER: unerwartete Angabe \"abc\"\n");
}

TEST(EigeneExe, IsTheRunningProgramWithLinksResolved) {
  const std::string exe = eigeneExe();
  EXPECT_EQ(exe, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_TRUE(std::filesystem::path(exe).is_absolute());
}

}  // namespace
}  // namespace kelvora
