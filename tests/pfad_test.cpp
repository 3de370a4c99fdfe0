#include "kern/system/pfad.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvora::kern {
namespace {

TEST(Pfad, CleansLikeGo) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"", "."},           {"/", "/"},        {"a/b/", "a/b"},        {"a//b", "a/b"}, {"a/./b/.", "a/b"},
      {"a/b/../c", "a/c"}, {"a/../..", ".."}, {"../../a", "../../a"}, {"/../a", "/a"}, {"/a/b/../../..", "/"},
      {"./", "."},
  };
  for (const auto& [ein, aus] : faelle) {
    SCOPED_TRACE(ein);
    EXPECT_EQ(saeubere(ein), aus);
  }
}

TEST(Pfad, JoinsAndSplitsPaths) {
  EXPECT_EQ(verbinde("/spiel/", "ovhost.txt"), "/spiel/ovhost.txt");
  EXPECT_EQ(verbinde("/spiel//", "./ovhost.txt"), "/spiel/ovhost.txt");
  EXPECT_EQ(verbinde("", "a"), "a");
  EXPECT_EQ(verbinde("a", ""), "a");
  EXPECT_EQ(verbinde("", ""), "");

  EXPECT_EQ(ordnerVon("/x/KelvoraGermany/patcher.json"), "/x/KelvoraGermany");
  EXPECT_EQ(ordnerVon("patcher.json"), ".");
  EXPECT_EQ(ordnerVon("/patcher.json"), "/");

  EXPECT_EQ(nameVon("/x/KelvoraGermany/patcher.json"), "patcher.json");
  EXPECT_EQ(nameVon("patcher.json"), "patcher.json");
  EXPECT_EQ(nameVon("/x/ordner//"), "ordner");
  EXPECT_EQ(nameVon("/"), "/");
  EXPECT_EQ(nameVon(""), ".");
}

TEST(Pfad, AbsolutePathsCleanedByTextAlone) {
  struct {
    std::string ein, aus;
  } const faelle[] = {
      {"/", "/"},
      {"//", "/"},
      {"/a/b/", "/a/b"},
      {"/a//b", "/a/b"},
      {"/a/./b/.", "/a/b"},
      {"/a/../b", "/b"},
      {"/..", "/"},
      {"/../a/..", "/"},
      {"/a/b/../../..", "/"},
      {"/a/...", "/a/..."},
      {"/a/..b/c", "/a/..b/c"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ein);
    EXPECT_EQ(saeubere(f.ein), f.aus);
  }
  EXPECT_EQ(absolut("x/../y").value(), std::filesystem::current_path().string() + "/y");
  EXPECT_EQ(absolut("/x/../y").value(), "/y");
}

}  // namespace
}  // namespace kelvora::kern
