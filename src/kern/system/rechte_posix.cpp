// Rights on Linux: the nine permission bits. Set-user-ID, set-group-ID and
// sticky bits are not carried over to new content.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <string>

#include "kern/system/rechte.hpp"

namespace kelvora::kern {

namespace {

// The process's umask, read without changing it: umask(2) can only set it, and
// setting it back and forth would race with other threads creating files.
mode_t aktuelleUmask() {
  std::ifstream status("/proc/self/status");
  std::string zeile;
  while (std::getline(status, zeile)) {
    if (!zeile.starts_with("Umask:")) continue;
    const auto anfang = zeile.find_first_not_of(" \t", 6);
    unsigned wert = 0;
    if (anfang == std::string::npos) break;
    const auto [ende, fehler] = std::from_chars(zeile.data() + anfang, zeile.data() + zeile.size(), wert, 8);
    if (fehler == std::errc{}) return static_cast<mode_t>(wert & 0777);
    break;
  }
  return 022;  // the usual umask, should the kernel not say
}

}  // namespace

Status uebertrageRechte(const std::string& gestaged, const std::string& ziel) {
  mode_t rechte = 0666 & ~aktuelleUmask();
  struct stat bisher {};
  if (lstat(ziel.c_str(), &bisher) == 0) {
    if (S_ISREG(bisher.st_mode)) rechte = bisher.st_mode & 0777;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    return ausSystemaufruf("lstat", ziel);
  }
  if (chmod(gestaged.c_str(), rechte) != 0) return ausSystemaufruf("chmod", gestaged);
  return ok();
}

}  // namespace kelvora::kern
