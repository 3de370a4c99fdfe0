// A virtual X display for window tests: Xvfb on a free display number, ended
// with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelvora::test {

class Xvfb {
 public:
  Xvfb(int breite = 1920, int hoehe = 1080);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", or "" when Xvfb could not be started.
  const std::string& anzeige() const { return anzeige_; }

 private:
  pid_t pid_ = -1;
  std::string anzeige_;
};

}  // namespace kelvora::test
