/*
 * POSIX file helpers: full writes that retry after EINTR, size-capped reads, a move-only owner of
 * an open descriptor, and five global function hooks for rename, unlink, open, lstat and fsync.
 * The hooks start out as the system calls, and setzePrimitive replaces all five at once.
 * aktuellePrimitive returns the current set so a caller can restore it later. synchronOrdner and
 * legeTempAn call the hooks rather than the system directly, so replacing the hooks changes what
 * they do. Temporary files are created exclusively under random names in the target folder.
 */
#include "kern/dateisystem.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>

#include "kern/aufschub.hpp"
#include "kern/format.hpp"
#include "kern/pfad.hpp"

namespace kelvora::kern {

// write may accept fewer bytes than asked for, so the loop moves the span past what was written
// and asks again. EINTR retries without moving. Empty data returns ok without any call.
Status schreibeAlles(int fd, std::span<const char> daten, const std::string& pfad) {
  while (!daten.empty()) {
    const ssize_t n = ::write(fd, daten.data(), daten.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ausSystemaufruf("write", pfad);
    }
    daten = daten.subspan(static_cast<std::size_t>(n));
  }
  return ok();
}

// Stops at `hoechstens` bytes, so a longer file is cut off rather than rejected. With hoechstens
// 20000, the first read asks for 16384 bytes and the second for 3616. With 0, no read is made and
// "" is returned.
Resultat<std::string> leseInhalt(const std::string& pfad, std::size_t hoechstens) {
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ausSystemaufruf("open", pfad);
  // Closes the descriptor on every return path, the failed read included.
  Aufschub schliessen([fd] { ::close(fd); });
  std::string inhalt;
  char puffer[16384];
  while (inhalt.size() < hoechstens) {
    const ssize_t n = ::read(fd, puffer, std::min(sizeof puffer, hoechstens - inhalt.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ausSystemaufruf("read", pfad);
    }
    if (n == 0) break;
    inhalt.append(puffer, static_cast<std::size_t>(n));
  }
  return inhalt;
}

OffeneDatei::~OffeneDatei() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left holding -1, so its destructor closes nothing.
OffeneDatei::OffeneDatei(OffeneDatei&& andere) noexcept
    : fd_(std::exchange(andere.fd_, -1)), pfad_(std::move(andere.pfad_)) {}

// Closes the descriptor it already holds before taking over the other one, so that descriptor does
// not leak.
OffeneDatei& OffeneDatei::operator=(OffeneDatei&& andere) noexcept {
  if (this != &andere) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(andere.fd_, -1);
    pfad_ = std::move(andere.pfad_);
  }
  return *this;
}

Status OffeneDatei::schliessen() {
  // fd_ becomes -1 before close, so the destructor will not close the same number a second time.
  int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports an error, so no retry.
  if (::close(fd) != 0) return ausSystemaufruf("close", pfad_);
  return ok();
}

namespace {

Status systemUmbenennen(const std::string& von, const std::string& nach) {
  if (::rename(von.c_str(), nach.c_str()) != 0) return ausSystemaufruf("rename", von + " " + nach);
  return ok();
}

Status systemEntfernen(const std::string& pfad) {
  if (::unlink(pfad.c_str()) != 0) return ausSystemaufruf("remove", pfad);
  return ok();
}

Resultat<OffeneDatei> systemOeffneDatei(const std::string& pfad, int flags, mode_t rechte) {
  int fd = ::open(pfad.c_str(), flags | O_CLOEXEC, rechte);
  if (fd < 0) return ausSystemaufruf("open", pfad);
  return OffeneDatei(fd, pfad);
}

Resultat<DateiInfo> systemDateiInfo(const std::string& pfad) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link is reported as Link and not as its target.
  // Sockets, devices and other kinds leave `art` at DateiInfo's default.
  if (::lstat(pfad.c_str(), &st) != 0) return ausSystemaufruf("lstat", pfad);
  DateiInfo info;
  info.groesse = st.st_size;
  if (S_ISREG(st.st_mode)) {
    info.art = DateiArt::Regulaer;
  } else if (S_ISDIR(st.st_mode)) {
    info.art = DateiArt::Verzeichnis;
  } else if (S_ISLNK(st.st_mode)) {
    info.art = DateiArt::Link;
  }
  return info;
}

Status systemSynchron(OffeneDatei& datei) {
  if (::fsync(datei.fd()) != 0) return ausSystemaufruf("sync", datei.pfad());
  return ok();
}

}  // namespace

// The live hooks that the functions below call. Each starts as the matching system call.
UmbenennenFn umbenennen = systemUmbenennen;
EntfernenFn entfernen = systemEntfernen;
OeffneDateiFn oeffneDatei = systemOeffneDatei;
DateiInfoFn dateiInfo = systemDateiInfo;
SynchronFn synchron = systemSynchron;

// Always the system calls, whatever is installed. By contrast, aktuellePrimitive returns whatever
// is installed now.
Dateiprimitive systemPrimitive() {
  return {systemUmbenennen, systemEntfernen, systemOeffneDatei, systemDateiInfo, systemSynchron};
}

Dateiprimitive aktuellePrimitive() { return {umbenennen, entfernen, oeffneDatei, dateiInfo, synchron}; }

void setzePrimitive(Dateiprimitive p) {
  umbenennen = std::move(p.umbenennen);
  entfernen = std::move(p.entfernen);
  oeffneDatei = std::move(p.oeffneDatei);
  dateiInfo = std::move(p.dateiInfo);
  synchron = std::move(p.synchron);
}

// fsync on the directory itself makes renames and new entries in it durable. Both the open and the
// sync go through the hooks.
Status synchronOrdner(const std::string& ordner) {
  OffeneDatei verzeichnis = KELVORA_TRY(oeffneDatei(ordner, O_RDONLY | O_DIRECTORY, 0));
  return synchron(verzeichnis);
}

Resultat<OffeneDatei> legeTempAn(const std::string& ordner, std::string_view praefix,
                                 std::string_view endung) {
  // One generator per thread, seeded once, so threads never share generator state.
  static thread_local std::mt19937 zufall{std::random_device{}()};
  // Like a unique temporary name anywhere: a clash with an existing file just means another draw.
  for (int versuch = 0;; ++versuch) {
    std::string pfad =
        verbinde(ordner, std::string(praefix) + std::to_string(zufall()) + std::string(endung));
    // O_EXCL makes open fail with EEXIST when the name is taken, so an existing file is never
    // opened. Mode 0600 leaves the file readable by its owner only.
    auto datei = oeffneDatei(pfad, O_RDWR | O_CREAT | O_EXCL, 0600);
    // Any error other than EEXIST is returned at once. After the attempt with versuch 10000, the
    // last result is returned as it stands.
    if (datei.has_value() || versuch >= 10000) return datei;
    const auto* sys = finde<SystemFehler>(datei.error());
    if (sys == nullptr || sys->nummer != EEXIST) return datei;
  }
}

Resultat<std::vector<std::string>> namenIn(const std::string& ordner) {
  auto schliesse = [](DIR* d) { closedir(d); };
  std::unique_ptr<DIR, decltype(schliesse)> verzeichnis(opendir(ordner.c_str()), schliesse);
  if (!verzeichnis) return ausSystemaufruf("open", ordner);
  std::vector<std::string> namen;
  // readdir returns null both at the end and on an error, so errno is cleared before each call,
  // and only a non-zero errno afterwards marks a failure. Names come in readdir's order, without
  // "." and "..".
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
