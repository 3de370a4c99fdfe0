// Tests of a keyed build: the private halves of the keys built into the
// patcher, and releases the real release tool makes with them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hilfe/ablage.hpp"

namespace kelvora::test {

// Fails in a plain build, which has no keys; in the build with the test keys it
// needs their private halves in the folder KELVORA_TEST_SCHLUESSEL names.
class MitGebautenSchluesseln : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string hauptKey, reserveKey;  // paths of the private keys
};

// A release made in `aus` by the release tool ("paket") from `dateien`,
// signed with the private key `key`; `mehr` are further options.
Veroeffentlichung paketMitWerkzeug(const std::filesystem::path& aus,
                                   const std::vector<std::pair<std::string, std::string>>& dateien,
                                   const std::string& key, const std::string& release,
                                   const std::vector<std::string>& mehr = {});

// The arguments of a console run of the patcher under test on `ordner`, with
// the settings file `konfig` and the manifest at `manifestURL`, then `mehr`.
std::vector<std::string> konsolenArgumente(const std::filesystem::path& konfig,
                                           const std::filesystem::path& ordner,
                                           const std::string& manifestURL,
                                           const std::vector<std::string>& mehr);

}  // namespace kelvora::test
