/*
 * Converts between UTF-8 and UTF-16 through the Windows API in two passes: the first call, with no
 * buffer, returns the needed length, and the second fills a string of exactly that size.
 */
#include "kern/grundlagen/utf16_windows.hpp"

#include <windows.h>

namespace kelvora::kern {

std::wstring breit(std::string_view utf8) {
  // Empty input returns at once, so the size query never receives a zero length.
  if (utf8.empty()) return {};
  const int laenge = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring aus(static_cast<std::size_t>(laenge), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), aus.data(), laenge);
  return aus;
}

std::string schmal(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int laenge = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string aus(static_cast<std::size_t>(laenge), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), aus.data(), laenge, nullptr,
                      nullptr);
  return aus;
}

}  // namespace kelvora::kern
