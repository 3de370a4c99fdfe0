// Lower-casing on Windows: LCMapStringEx with the invariant locale's
// linguistic casing, the system's own mapping, on UTF-16.
#include <windows.h>

#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/kleinschrift.hpp"

namespace kelvora::kern {

std::u32string kleinschrift(std::string_view text) {
  const std::wstring breitText = breit(text);
  // The output buffer has the input's length. n is the number of characters written, 0 for empty
  // input or a failed call, so the resize keeps only what was mapped.
  std::wstring klein(breitText.size(), L'\0');
  const int n = breitText.empty()
                    ? 0
                    : LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING,
                                    breitText.data(), static_cast<int>(breitText.size()), klein.data(),
                                    static_cast<int>(klein.size()), nullptr, nullptr, 0);
  klein.resize(static_cast<std::size_t>(n));
  std::u32string aus;
  for (std::size_t i = 0; i < klein.size(); ++i) {
    char32_t c = klein[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < klein.size() && klein[i + 1] >= 0xDC00 &&
        klein[i + 1] <= 0xDFFF) {
      // A surrogate pair is combined. For example, D801 DC37 gives 0x10000 + (0x1 << 10) + 0x37 =
      // 0x10437.
      c = 0x10000 + ((c - 0xD800) << 10) + (klein[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate becomes U+FFFD.
      c = 0xFFFD;
    }
    aus += c;
  }
  return aus;
}

}  // namespace kelvora::kern
