/*
 * Creates and removes per-test temporary folders, and reads or writes whole files. The constructor
 * tries up to 100 random names under the system temporary directory and keeps the first one that
 * create_directory actually creates, so no two fixtures share a folder. The destructor restores
 * owner permissions throughout the tree before removing it, and ignores every error.
 */
#include "hilfe/temp_ordner.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kelvora::test {

TempOrdner::TempOrdner() {
  // A new folder of a random name, made exclusively as mkdtemp does; in
  // this form it also builds for the tests that run under Wine.
  static thread_local std::mt19937_64 zufall{std::random_device{}()};
  const auto basis = std::filesystem::temp_directory_path();
  for (int versuch = 0; versuch < 100; ++versuch) {
    auto kandidat = basis / ("kelvora-test-" + std::to_string(zufall() % 1000000000000ULL));
    // create_directory returns false when the name already exists, so a collision moves on to the
    // next random name instead of reusing that folder.
    if (std::filesystem::create_directory(kandidat)) {
      std::filesystem::permissions(kandidat, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace);
      pfad_ = std::move(kandidat);
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempOrdner::~TempOrdner() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(pfad_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Permissions are added before increment descends into the directory, so a folder a test left
    // unreadable can still be entered. Symlinked directories are skipped, so targets outside the
    // tree keep their permissions.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  // The iterator never visits the root itself, so the root needs its own call.
  std::filesystem::permissions(pfad_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(pfad_, ec);
}

void schreibeDatei(const std::filesystem::path& pfad, std::string_view inhalt) {
  std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
  aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
  // A single check after the write catches both a failed open and a failed write.
  if (!aus) throw std::runtime_error("cannot write " + pfad.string());
}

std::string leseDatei(const std::filesystem::path& pfad) {
  std::ifstream ein(pfad, std::ios::binary);
  if (!ein) throw std::runtime_error("cannot read " + pfad.string());
  std::ostringstream puffer;
  puffer << ein.rdbuf();
  return puffer.str();
}

}  // namespace kelvora::test
