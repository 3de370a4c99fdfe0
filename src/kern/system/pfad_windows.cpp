// Paths on Windows: both slashes separate, a drive letter or a network share
// comes first, and the backslash is what the system writes.
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

const std::string_view PfadTrenner = "\\/";

namespace {

bool istTrenner(char c) { return c == '\\' || c == '/'; }

bool istBuchstabe(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::size_t volumenLaenge(std::string_view pfad) {
  if (pfad.size() >= 2 && pfad[1] == ':' && istBuchstabe(pfad[0])) return 2;
  // \\server\share: two leading separators, a server name, then the share's name.
  if (pfad.size() < 5 || !istTrenner(pfad[0]) || !istTrenner(pfad[1]) || istTrenner(pfad[2])) return 0;
  std::size_t i = 3;
  while (i < pfad.size() && !istTrenner(pfad[i])) ++i;
  if (i + 1 >= pfad.size() || istTrenner(pfad[i + 1])) return 0;
  ++i;
  while (i < pfad.size() && !istTrenner(pfad[i])) ++i;
  return i;
}

bool istAbsolut(std::string_view pfad) {
  const std::size_t volumen = volumenLaenge(pfad);
  if (volumen > 2) return true;
  return volumen == 2 && pfad.size() > 2 && istTrenner(pfad[2]);
}

}  // namespace kelvora::kern
