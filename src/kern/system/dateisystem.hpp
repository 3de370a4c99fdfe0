// The file operations through which the update core changes and inspects a
// client folder. They live in replaceable function values, as one set, so that
// tests can make any single call fail or stop the process at that call. The
// whole-buffer write and read helpers beside them call the system directly.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/grundlagen/fehler.hpp"
#include "kern/system/sysdatei.hpp"

namespace kelvora::kern {

// Writes all of `daten` to the open file `fd`, resuming after short writes and
// interruptions; a failure names `pfad`.
Status schreibeAlles(int fd, std::span<const char> daten, const std::string& pfad);

// The file's content, at most its first `hoechstens` bytes.
Resultat<std::string> leseInhalt(const std::string& pfad, std::size_t hoechstens = std::string::npos);

// The names of the entries in `ordner` other than "." and "..", in the order
// the system lists them.
Resultat<std::vector<std::string>> namenIn(const std::string& ordner);

// An open file, closed when it goes out of scope (a failure to close is then
// ignored; call `schliessen` where that failure matters).
class OffeneDatei {
 public:
  OffeneDatei() = default;
  OffeneDatei(int fd, std::string pfad) : fd_(fd), pfad_(std::move(pfad)) {}
  ~OffeneDatei();
  OffeneDatei(OffeneDatei&& andere) noexcept;
  OffeneDatei& operator=(OffeneDatei&& andere) noexcept;
  OffeneDatei(const OffeneDatei&) = delete;
  OffeneDatei& operator=(const OffeneDatei&) = delete;

  int fd() const { return fd_; }
  const std::string& pfad() const { return pfad_; }
  bool offen() const { return fd_ >= 0; }

  // Writes all of `daten`.
  Status schreibe(std::span<const char> daten) { return schreibeAlles(fd_, daten, pfad_); }
  // Closes the file and reports a failure to close.
  Status schliessen();

 private:
  int fd_ = -1;
  std::string pfad_;
};

// Rename, replacing an existing target.
using UmbenennenFn = std::function<Status(const std::string& von, const std::string& nach)>;
// Delete a file.
using EntfernenFn = std::function<Status(const std::string& pfad)>;
// Open a file with open(2) flags and permission bits.
using OeffneDateiFn = std::function<Resultat<OffeneDatei>(const std::string& pfad, int flags, int rechte)>;
// Inspect a path without following symbolic links.
using DateiInfoFn = std::function<Resultat<DateiInfo>(const std::string& pfad)>;
// Flush a file's content to disk.
using SynchronFn = std::function<Status(OffeneDatei& datei)>;

extern UmbenennenFn umbenennen;
extern EntfernenFn entfernen;
extern OeffneDateiFn oeffneDatei;
extern DateiInfoFn dateiInfo;
extern SynchronFn synchron;

// The five primitives as one set.
struct Dateiprimitive {
  UmbenennenFn Umbenennen;
  EntfernenFn Entfernen;
  OeffneDateiFn OeffneDatei;
  DateiInfoFn DateiInfo;
  SynchronFn Synchron;
};

// The operating system's own primitives.
Dateiprimitive systemPrimitive();
// The set in use now.
Dateiprimitive aktuellePrimitive();
// Puts `p` in use; every operation of the core goes through it from now on.
void setzePrimitive(Dateiprimitive p);

// Flushes the folder's entries to disk, so that renames within it survive a
// power cut; through `oeffneDatei` and `synchron`.
Status synchronOrdner(const std::string& ordner);

// Creates a new file in `ordner` named `praefix`, a random run of digits and
// `endung`, exclusively, readable and writable by the owner only.
Resultat<OffeneDatei> legeTempAn(const std::string& ordner, std::string_view praefix,
                                 std::string_view endung = {});

}  // namespace kelvora::kern
