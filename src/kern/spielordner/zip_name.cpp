#include "kern/spielordner/zip_name.hpp"

#include <array>
#include <string_view>

#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/zip.hpp"

namespace kelvora::kern {

namespace {

// The UTF-8 forms of every white-space character (Unicode's White_Space set).
// Each is a whole, valid encoding, so a name begins or ends with a white-space
// character exactly when it begins or ends with one of these byte runs.
constexpr std::array<std::string_view, 25> Leerraum = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

bool hatLeerraumAmRand(std::string_view name) {
  for (std::string_view zeichen : Leerraum) {
    if (name.starts_with(zeichen) || name.ends_with(zeichen)) return true;
  }
  return false;
}

}  // namespace

Status pruefeZipName(std::string_view name) {
  bool erlaubt = !name.empty() &&
                 name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
                 name.front() != '.' && !hatLeerraumAmRand(name);
  if (!erlaubt) return fehler("unerlaubter Pfad %q in der ZIP", name);
  return ok();
}

}  // namespace kelvora::kern
