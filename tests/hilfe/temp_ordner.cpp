#include "hilfe/temp_ordner.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvora::test {

TempOrdner::TempOrdner() {
  std::string muster = (std::filesystem::temp_directory_path() / "kelvora-test-XXXXXX").string();
  if (mkdtemp(muster.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  pfad_ = muster;
}

TempOrdner::~TempOrdner() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(pfad_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::permissions(pfad_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(pfad_, ec);
}

void schreibeDatei(const std::filesystem::path& pfad, std::string_view inhalt) {
  std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
  aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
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
