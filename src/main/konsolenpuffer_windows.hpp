// Console output and input on Windows, in whole characters. The C runtime
// writes to a console stream that it does not buffer one byte at a time, and
// a console decodes every write on its own: each byte of an umlaut or dash
// became a replacement character. These buffers speak UTF-16 to the console.
#pragma once

#include <windows.h>

#include <streambuf>
#include <string>

namespace kelvora {

class Konsolenpuffer : public std::streambuf {
 public:
  explicit Konsolenpuffer(HANDLE konsole) : konsole_(konsole) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes what is collected up to the last complete UTF-8 character.
  bool schreibe();

  HANDLE konsole_;
  std::string offen_;
};

// Typed lines from a console, as UTF-8 with "\n" at their end.
class Konsoleneingabe : public std::streambuf {
 public:
  explicit Konsoleneingabe(HANDLE konsole) : konsole_(konsole) {}

 protected:
  int_type underflow() override;

 private:
  HANDLE konsole_;
  std::string gelesen_;
};

// True when `h` is a console, not a file or pipe.
bool istKonsole(HANDLE h);

}  // namespace kelvora
