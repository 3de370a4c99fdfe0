#include "hilfe/fremde_sperre.hpp"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "kern/sperre.hpp"

namespace kelvora::test {

FremdeSperre::FremdeSperre(const std::filesystem::path& ordner) {
  if (pipe(rohr_) != 0) throw std::runtime_error("pipe failed");
  kind_ = std::make_unique<Kind>([this, ordner]() -> std::string {
    auto frei = kern::SperrePatcher(ordner.string());
    const char zeichen = frei ? 'x' : '-';
    (void)!write(rohr_[1], &zeichen, 1);
    if (frei) pause();
    return "";
  });
  char zeichen = 0;
  while (read(rohr_[0], &zeichen, 1) < 0 && errno == EINTR) {
  }
  if (zeichen != 'x') throw std::runtime_error("the other process did not get the lock");
}

FremdeSperre::~FremdeSperre() {
  kind_.reset();
  close(rohr_[0]);
  close(rohr_[1]);
}

}  // namespace kelvora::test
