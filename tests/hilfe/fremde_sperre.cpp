/*
 * Holds the patcher-folder lock in a forked child through two pipes. The child reports over
 * gehalten_ whether it got the lock, then blocks on los_ until the parent closes its write end.
 * The destructor closes that end and collects the child's answer, so the lock is released before
 * the object is gone.
 */
#include "hilfe/fremde_sperre.hpp"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "kern/spielordner/sperre.hpp"

namespace kelvora::test {

FremdeSperre::FremdeSperre(const std::filesystem::path& ordner) {
  if (pipe(gehalten_) != 0 || pipe(los_) != 0) throw std::runtime_error("pipe failed");
  kind_ = std::make_unique<Kind>([this, ordner]() -> std::string {
    // The child drops its copy of the write end, so the parent's close alone brings end of file.
    close(los_[1]);
    auto frei = kern::SperrePatcher(ordner.string());
    const char zeichen = frei ? 'x' : '-';
    (void)!write(gehalten_[1], &zeichen, 1);
    if (!frei) return frei.error().text();
    // Held until the parent closes its end, then released the normal way.
    char c;
    while (read(los_[0], &c, 1) != 0 && errno == EINTR) {
    }
    (*frei)();
    return "";
  });
  // The parent only writes to los_, so it closes the read end.
  close(los_[0]);
  los_[0] = -1;
  char zeichen = 0;
  while (read(gehalten_[0], &zeichen, 1) < 0 && errno == EINTR) {
  }
  if (zeichen != 'x') throw std::runtime_error("the other process did not get the lock");
}

FremdeSperre::~FremdeSperre() {
  // The child now reads end of file and releases the lock; antwort waits for its exit.
  close(los_[1]);
  (void)kind_->antwort();
  kind_.reset();
  close(gehalten_[0]);
  close(gehalten_[1]);
}

}  // namespace kelvora::test
