/*
 * Walks one section's note records in order, checking each record's sizes against the data before
 * its type and name, and returns the text of the first match.
 */
#include "notiz.hpp"

#include "programmdatei.hpp"

namespace kelvora::release {

std::optional<std::string> findeNotiz(const std::string& d, bool grossEndian, std::uint32_t typ) {
  for (std::size_t n = 0; n + 12 <= d.size();) {
    const std::uint64_t name = zahl(d, n, 4, grossEndian), text = zahl(d, n + 4, 4, grossEndian);
    const std::size_t textStelle = n + 12 + auf4(name);
    if (name > d.size() || text > d.size() || textStelle + text > d.size()) return std::nullopt;
    // The name is compared with its terminating NUL, so its size must be 8: seven letters plus
    // one.
    if (zahl(d, n + 8, 4, grossEndian) == typ && name == NotizName.size() + 1 &&
        d.compare(n + 12, name, std::string(NotizName) + '\0') == 0) {
      return d.substr(textStelle, text);
    }
    n = textStelle + auf4(text);
  }
  return std::nullopt;
}

}  // namespace kelvora::release
