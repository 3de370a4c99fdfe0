/*
 * Starts a server program in the background and waits until it can be used. The constructor spawns
 * it through Hintergrundlauf, registers its process group to die with the test program, then polls
 * each port in turn until it accepts a connection. It fails early when the program ends or
 * startFrist passes. The whole group is killed by beende, which also runs from the destructor.
 */
#include "hilfe/dienst.hpp"

#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "hilfe/kindergruppen.hpp"
#include "hilfe/lokaler_lauscher.hpp"

namespace kelvora::test {

namespace {

constexpr auto startFrist = std::chrono::seconds(20);

bool nimmtAn(int port) {
  const int fd = verbindeLokal(port);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

std::string ende(const std::filesystem::path& protokoll) {
  const std::string text = leseWennDa(protokoll);
  // Keeps only the tail of a long log: a 5000-byte log yields its last 2000 bytes, from offset
  // 3000.
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

std::string leseWennDa(const std::filesystem::path& pfad) {
  std::error_code ec;
  // The error_code overload keeps exists from throwing; a failed check counts as no log and gives
  // an empty string.
  return std::filesystem::exists(pfad, ec) ? leseDatei(pfad) : std::string();
}

int freierPort() {
  // lauscheLokal lets the kernel pick a loopback port; closing the socket frees it again, so
  // another process may take it before the caller does.
  const LokalerLauscher l = lauscheLokal("freierPort");
  ::close(l.fd);
  return l.port;
}

void freigebenZumLesen(const std::filesystem::path& ordner) {
  namespace fs = std::filesystem;
  // perm_options::add keeps the existing bits and only grants group and others listing and entry.
  fs::permissions(
      ordner, fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
      fs::perm_options::add);
}

Dienst::Dienst(const std::string& programm, const std::vector<std::string>& args,
               const std::vector<int>& ports, const std::filesystem::path& protokoll)
    : lauf_(std::make_unique<Hintergrundlauf>(programm, args, std::map<std::string, std::string>{},
                                              protokoll.string())) {
  endeMitTestprogramm(lauf_->pid());
  const auto frist = std::chrono::steady_clock::now() + startFrist;
  for (int port : ports) {
    while (!nimmtAn(port)) {
      // A zero timeout checks once without waiting, so a program that died at start is noticed on
      // the next 50 ms round.
      const bool beendet = lauf_->warteAufEnde(std::chrono::seconds(0)).has_value();
      if (beendet || std::chrono::steady_clock::now() > frist) {
        // A throwing constructor never reaches the destructor, so the group is forgotten and
        // killed here first.
        beende();
        throw std::runtime_error(
            programm + (beendet ? " ended at start" : " does not listen on " + std::to_string(port)) + ":\n" +
            ende(protokoll));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

Dienst::~Dienst() { beende(); }

void Dienst::beende() {
  if (!lauf_) return;
  // The whole group goes with it: nginx's worker, squid's helpers. Nothing of
  // theirs needs a clean shutdown, their folder goes too.
  vergissGruppe(lauf_->pid());
  // Resetting runs Hintergrundlauf's destructor, which kills and reaps the group; a second call
  // then returns at the null check.
  lauf_.reset();
}

}  // namespace kelvora::test
