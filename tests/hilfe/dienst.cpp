#include "hilfe/dienst.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "hilfe/kindergruppen.hpp"
#include "hilfe/lokaler_lauscher.hpp"

extern char** environ;

namespace kelvora::test {

namespace {

constexpr auto startFrist = std::chrono::seconds(20);

bool nimmtAn(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in adr{};
  adr.sin_family = AF_INET;
  adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  adr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool verbunden = ::connect(fd, reinterpret_cast<sockaddr*>(&adr), sizeof adr) == 0;
  ::close(fd);
  return verbunden;
}

std::string ende(const std::filesystem::path& protokoll) {
  const std::string text = leseWennDa(protokoll);
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

std::string leseWennDa(const std::filesystem::path& pfad) {
  std::error_code ec;
  return std::filesystem::exists(pfad, ec) ? leseDatei(pfad) : std::string();
}

int freierPort() {
  const LokalerLauscher l = lauscheLokal("freierPort");
  ::close(l.fd);
  return l.port;
}

void freigebenZumLesen(const std::filesystem::path& ordner) {
  namespace fs = std::filesystem;
  fs::permissions(
      ordner, fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
      fs::perm_options::add);
}

Dienst::Dienst(const std::string& programm, const std::vector<std::string>& args,
               const std::vector<int>& ports, const std::filesystem::path& protokoll) {
  std::string pfad = programm;
  if (access(pfad.c_str(), X_OK) != 0) pfad = "/usr/sbin/" + programm;
  std::vector<char*> argv = {const_cast<char*>(programm.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&aktionen, 1, protokoll.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const int rc = posix_spawnp(&pid_, pfad.c_str(), &aktionen, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&aktionen);
  if (rc != 0) throw std::runtime_error("cannot start " + programm + "; scripts/setup installs it");
  endeMitTestprogramm(pid_);

  const auto frist = std::chrono::steady_clock::now() + startFrist;
  for (int port : ports) {
    while (!nimmtAn(port)) {
      const bool beendet = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (beendet || std::chrono::steady_clock::now() > frist) {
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
  if (pid_ <= 0) return;
  // The whole group: nginx's worker and squid's helpers go with it. Nothing
  // of theirs needs a clean shutdown: their folder goes too.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  vergissGruppe(pid_);
  pid_ = -1;
}

}  // namespace kelvora::test
