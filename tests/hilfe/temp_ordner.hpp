// A real temporary folder for a test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvora::test {

class TempOrdner {
 public:
  TempOrdner();
  ~TempOrdner();
  TempOrdner(const TempOrdner&) = delete;
  TempOrdner& operator=(const TempOrdner&) = delete;

  const std::filesystem::path& pfad() const { return pfad_; }
  std::filesystem::path operator/(std::string_view name) const { return pfad_ / name; }

 private:
  std::filesystem::path pfad_;
};

// Whole-file helpers for fixtures.
void schreibeDatei(const std::filesystem::path& pfad, std::string_view inhalt);
std::string leseDatei(const std::filesystem::path& pfad);

}  // namespace kelvora::test
