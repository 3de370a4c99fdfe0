// The patcher-folder lock held by another process, as another window,
// console or start-up clean-up would hold it.
#pragma once

#include <filesystem>
#include <memory>

#include "hilfe/kindprozess.hpp"

namespace kelvora::test {

class FremdeSperre {
 public:
  // Returns once the other process holds the lock of `ordner`.
  explicit FremdeSperre(const std::filesystem::path& ordner);
  // Ends the other process, which releases the lock with it.
  ~FremdeSperre();
  FremdeSperre(const FremdeSperre&) = delete;
  FremdeSperre& operator=(const FremdeSperre&) = delete;

 private:
  int rohr_[2] = {-1, -1};
  std::unique_ptr<Kind> kind_;
};

}  // namespace kelvora::test
