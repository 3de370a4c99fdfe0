// The file calls on Linux: each one the system call of the same meaning.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"
#include "kern/system/sysdatei.hpp"

namespace kelvora::kern {
namespace sys {

namespace {

// Maps the stat mode onto DateiArt; FIFOs, sockets and devices keep the default Sonstige. The size
// is taken for every kind.
DateiInfo infoAus(const struct stat& st) {
  DateiInfo info;
  info.Groesse = st.st_size;
  if (S_ISREG(st.st_mode)) {
    info.Art = DateiArt::Regulaer;
  } else if (S_ISDIR(st.st_mode)) {
    info.Art = DateiArt::Verzeichnis;
  } else if (S_ISLNK(st.st_mode)) {
    info.Art = DateiArt::Link;
  }
  // Seconds and nanoseconds are summed and then cut to the clock's tick: 5 s and 250 ns make
  // 5000000250 ns.
  info.Geaendert =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return info;
}

}  // namespace

Resultat<int> oeffne(const std::string& pfad, int flags, int rechte) {
  // The path is refused before the call, because c_str() would end it at the NUL and name another
  // file.
  if (hatNul(pfad)) return systemFehler("open", pfad, FehlerUngueltig);
  // O_CLOEXEC is added to every caller's flags, so no child inherits the descriptor; rechte only
  // counts when the flags create a file.
  const int fd = ::open(pfad.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(rechte));
  if (fd < 0) return ausSystemaufruf("open", pfad);
  return fd;
}

Resultat<std::optional<int>> oeffneNormaleDatei(const std::string& pfad, bool folgen) {
  // O_NOFOLLOW refuses a link put in place of the file after it was inspected;
  // O_NONBLOCK keeps a FIFO put there from stalling the open.
  if (hatNul(pfad)) return systemFehler("open", pfad, FehlerUngueltig);
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | (folgen ? 0 : O_NOFOLLOW) | O_NONBLOCK);
  if (fd < 0) {
    // With O_NOFOLLOW, a link as the last component fails with ELOOP, which is reported as "not a
    // regular file" rather than as an error.
    if (errno == ELOOP) return std::optional<int>();
    return ausSystemaufruf("open", pfad);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    Fehler f = ausSystemaufruf("fstat", pfad);
    ::close(fd);
    return f;
  }
  // A folder, FIFO or device is closed again and yields no value.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::optional<int>();
  }
  // Clears O_NONBLOCK again, so later reads block as usual; if either fcntl fails, the descriptor
  // is closed before the error returns.
  const int schalter = ::fcntl(fd, F_GETFL);
  if (schalter < 0 || ::fcntl(fd, F_SETFL, schalter & ~O_NONBLOCK) != 0) {
    Fehler f = ausSystemaufruf("fcntl", pfad);
    ::close(fd);
    return f;
  }
  return std::optional<int>(fd);
}

Status schliesse(int fd, const std::string& pfad) {
  // Linux releases the descriptor even when close reports an error, so no retry.
  if (::close(fd) != 0) return ausSystemaufruf("close", pfad);
  return ok();
}

Resultat<std::int64_t> groesse(int fd, const std::string& pfad) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ausSystemaufruf("stat", pfad);
  return static_cast<std::int64_t>(info.st_size);
}

// A read interrupted by a signal is retried; a short read is returned as it is, so callers loop
// for the rest.
Resultat<std::size_t> lies(int fd, std::span<char> ziel, const std::string& pfad) {
  for (;;) {
    const ssize_t n = ::read(fd, ziel.data(), ziel.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return ausSystemaufruf("read", pfad);
  }
}

// The same retry for writes; the count may be less than daten.size().
Resultat<std::size_t> schreibe(int fd, std::span<const char> daten, const std::string& pfad) {
  for (;;) {
    const ssize_t n = ::write(fd, daten.data(), daten.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return ausSystemaufruf("write", pfad);
  }
}

Status synchronisiere(int fd, const std::string& pfad) {
  if (::fsync(fd) != 0) return ausSystemaufruf("sync", pfad);
  return ok();
}

Status benenneUm(const std::string& von, const std::string& nach) {
  // The error names both paths, separated by a space.
  if (::rename(von.c_str(), nach.c_str()) != 0) return ausSystemaufruf("rename", von + " " + nach);
  return ok();
}

Status loesche(const std::string& pfad) {
  if (::unlink(pfad.c_str()) != 0) return ausSystemaufruf("remove", pfad);
  return ok();
}

Resultat<DateiInfo> inspiziere(const std::string& pfad, bool folgen) {
  // The name is picked once, so the NUL check and a failing call report the same operation.
  const char* operation = folgen ? "stat" : "lstat";
  if (hatNul(pfad)) return systemFehler(operation, pfad, FehlerUngueltig);
  struct stat st {};
  if ((folgen ? ::stat(pfad.c_str(), &st) : ::lstat(pfad.c_str(), &st)) != 0)
    return ausSystemaufruf(operation, pfad);
  return infoAus(st);
}

Status legeOrdnerAn(const std::string& pfad) {
  // Mode 0700, further narrowed by the umask, keeps the folder to its owner.
  if (::mkdir(pfad.c_str(), 0700) != 0) return ausSystemaufruf("mkdir", pfad);
  return ok();
}

Resultat<std::string> arbeitsordner() {
  char puffer[PATH_MAX];
  // Fails when the folder was removed or its path exceeds PATH_MAX; the error carries no path.
  if (::getcwd(puffer, sizeof puffer) == nullptr) return ausSystemaufruf("getwd", "");
  return std::string(puffer);
}

Status setzeRechte(const std::string& pfad, int rechte) {
  if (::chmod(pfad.c_str(), static_cast<mode_t>(rechte)) != 0) return ausSystemaufruf("chmod", pfad);
  return ok();
}

}  // namespace sys

// The names in ordner, except "." and "..", in the order readdir gives them; the unique_ptr closes
// the folder on every return.
Resultat<std::vector<std::string>> namenIn(const std::string& ordner) {
  auto schliesse = [](DIR* d) { closedir(d); };
  std::unique_ptr<DIR, decltype(schliesse)> verzeichnis(opendir(ordner.c_str()), schliesse);
  if (!verzeichnis) return ausSystemaufruf("open", ordner);
  std::vector<std::string> namen;
  // readdir returns null both at the end and on an error; only errno tells these apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* eintrag = readdir(verzeichnis.get())) {
    std::string_view name = eintrag->d_name;
    if (name != "." && name != "..") namen.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return ausSystemaufruf("readdirent", ordner);
  return namen;
}

}  // namespace kelvora::kern
