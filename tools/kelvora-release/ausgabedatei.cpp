/*
 * Writes an output file so that it appears under its final name only when it is complete. neu
 * creates a temporary file beside the target with mkostemp, and schreibe and kopiereVon append to
 * it through fd_. One of benenneUm, ersetze or legeNeuAn then closes the file with fsync, puts it
 * in place and sets fertig_. The destructor closes any open descriptor and unlinks the temporary
 * file unless fertig_ is set. A move hands both over and leaves the source with no descriptor and
 * fertig_ true, so only one object cleans up.
 */
#include "ausgabedatei.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/system/dateisystem.hpp"
#include "lesen.hpp"

namespace kelvora::release {

using kern::ausSystemaufruf;
using kern::ok;
using kern::Status;

namespace {

std::string ordnerVon(const std::string& pfad) {
  std::string ordner = std::filesystem::path(pfad).parent_path().string();
  // A bare name such as "a.zip" has an empty parent path; "." lets synchronisiere open the current
  // folder instead.
  return ordner.empty() ? "." : ordner;
}

kern::Fehler schreibfehler(std::string_view ziel, const kern::Fehler& ursache) {
  return kern::fehler("%s kann nicht geschrieben werden: %w", ziel, ursache);
}

}  // namespace

kern::Resultat<Ausgabedatei> Ausgabedatei::neu(std::string ziel, mode_t modus) {
  std::filesystem::path pfad(ziel);
  // For ziel "rel/a.zip" the pattern is "rel/.kelvora-a.zip-XXXXXX". mkostemp replaces the X
  // characters in place, so muster ends up holding the real temporary path, in the same folder as
  // the target.
  std::string muster = (pfad.parent_path() / (".kelvora-" + pfad.filename().string() + "-XXXXXX")).string();
  int fd = mkostemp(muster.data(), O_CLOEXEC);
  if (fd < 0) return schreibfehler(ziel, ausSystemaufruf("create", muster));
  // The object is built before fchmod, so a failed fchmod returns and destroys datei, which closes
  // fd and removes the file.
  Ausgabedatei datei(std::move(ziel), std::move(muster), fd);
  // mkostemp makes the file 0600; published files follow the umask.
  mode_t maske = umask(0);
  umask(maske);
  if (fchmod(fd, modus & ~maske) != 0)
    return schreibfehler(datei.ziel_, ausSystemaufruf("chmod", datei.temp_));
  return datei;
}

Ausgabedatei::Ausgabedatei(Ausgabedatei&& andere) noexcept
    : ziel_(std::move(andere.ziel_)),
      temp_(std::move(andere.temp_)),
      fd_(std::exchange(andere.fd_, -1)),
      fertig_(std::exchange(andere.fertig_, true)) {}

Ausgabedatei::~Ausgabedatei() {
  if (fd_ >= 0) close(fd_);
  if (!fertig_) unlink(temp_.c_str());
}

Status Ausgabedatei::schreibe(std::string_view daten) {
  if (auto s = kern::schreibeAlles(fd_, daten, temp_); !s) return schreibfehler(ziel_, s.error());
  return ok();
}

Status Ausgabedatei::kopiereVon(const std::string& quelle) {
  int ein = open(quelle.c_str(), O_RDONLY | O_CLOEXEC);
  if (ein < 0) return lesefehler("Datei", quelle, ausSystemaufruf("open", quelle));
  // The descriptor of the source is closed on every return, including failed reads and writes.
  kern::Aufschub schliessen([ein] { close(ein); });
  char puffer[1 << 16];
  for (;;) {
    ssize_t n = read(ein, puffer, sizeof puffer);
    // An interrupted read is retried; a read of 0 bytes is end of file and ends the copy with ok.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lesefehler("Datei", quelle, ausSystemaufruf("read", quelle));
    if (n == 0) return ok();
    KELVORA_PRUEFE(schreibe(std::string_view(puffer, static_cast<std::size_t>(n))));
  }
}

Status Ausgabedatei::schliesse() {
  // A second call is a no-op, so benenneUm and legeNeuAn may follow an explicit schliesse.
  if (fd_ < 0) return ok();
  // fd_ is cleared before fsync, so the destructor never closes this descriptor a second time,
  // even when fsync fails.
  int fd = std::exchange(fd_, -1);
  if (fsync(fd) != 0) {
    auto f = schreibfehler(ziel_, ausSystemaufruf("sync", temp_));
    close(fd);
    return f;
  }
  // A failing close is reported too, instead of being ignored.
  if (close(fd) != 0) return schreibfehler(ziel_, ausSystemaufruf("close", temp_));
  return ok();
}

Status Ausgabedatei::benenneUm() {
  KELVORA_PRUEFE(schliesse());
  // On failure fertig_ stays false, so the destructor removes the temporary file.
  if (rename(temp_.c_str(), ziel_.c_str()) != 0)
    return schreibfehler(ziel_, ausSystemaufruf("rename", ziel_));
  fertig_ = true;
  return ok();
}

Status Ausgabedatei::ersetze() {
  KELVORA_PRUEFE(benenneUm());
  // Syncing the folder makes the renamed entry itself reach the disk, not just the file's content.
  return synchronisiere(ordnerVon(ziel_));
}

Status Ausgabedatei::legeNeuAn() {
  KELVORA_PRUEFE(schliesse());
  // link() fails with EEXIST instead of replacing, so a file that appeared in
  // the meantime is never overwritten.
  if (link(temp_.c_str(), ziel_.c_str()) != 0) return schreibfehler(ziel_, ausSystemaufruf("link", ziel_));
  // After link, both names refer to the same file. Removing the temporary name leaves only ziel,
  // and the result of unlink is not checked.
  unlink(temp_.c_str());
  fertig_ = true;
  return synchronisiere(ordnerVon(ziel_));
}

Status synchronisiere(const std::string& pfad) {
  // Opening read-only works for a folder as well as for a file, and fsync on it flushes its
  // entries.
  int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ausSystemaufruf("open", pfad);
  kern::Aufschub schliessen([fd] { close(fd); });
  if (fsync(fd) != 0) return ausSystemaufruf("sync", pfad);
  return ok();
}

}  // namespace kelvora::release
