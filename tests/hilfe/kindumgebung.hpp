// The environment a test hands to a program it starts: its own, with some
// variables added or replaced, in the form posix_spawn takes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kelvora::test {

class Kindumgebung {
 public:
  explicit Kindumgebung(const std::map<std::string, std::string>& mehr);
  Kindumgebung(const Kindumgebung&) = delete;
  Kindumgebung& operator=(const Kindumgebung&) = delete;

  // "NAME=wert" entries, ending in a null pointer; valid while this lives.
  char** zeiger() { return zeiger_.data(); }

 private:
  std::vector<std::string> paare_;
  std::vector<char*> zeiger_;
};

}  // namespace kelvora::test
