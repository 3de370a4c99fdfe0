// The operating system's file calls, one function each, as the rest of the
// core uses them: paths are UTF-8, files are C runtime descriptors, failures
// are system errors named after the operation ("open", "lstat", "rename", ...).
// Linux calls the system directly (sysdatei_posix.cpp); Windows converts each
// path to UTF-16 and calls the wide functions (sysdatei_windows.cpp). Unlike the
// primitives in dateisystem.hpp these are not replaceable.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kern/grundlagen/fehler.hpp"

#ifdef _WIN32
// Open flags Windows' C runtime lacks: the Windows layer maps the first two to
// CreateFileW's own (they lie outside the runtime's flag bits); a terminal
// cannot become the controlling one there, so the last means nothing.
#define O_DIRECTORY 0x01000000
#define O_NOFOLLOW 0x02000000
#define O_NOCTTY 0
#endif

namespace kelvora::kern {

enum class DateiArt : std::uint8_t { Regulaer, Verzeichnis, Link, Sonstige };

// What an inspection found at a path.
struct DateiInfo {
  DateiArt Art = DateiArt::Sonstige;
  std::int64_t Groesse = 0;
  std::chrono::system_clock::time_point Geaendert;
};

namespace sys {

// Opens `pfad` with open(2) flags, never inherited by child processes.
Resultat<int> oeffne(const std::string& pfad, int flags, int rechte = 0);
// Opens `pfad` for reading when it is a regular file: a link there is not
// followed unless `folgen`, and a FIFO does not stall the open. No value for
// any other kind of entry.
Resultat<std::optional<int>> oeffneNormaleDatei(const std::string& pfad, bool folgen = false);
Status schliesse(int fd, const std::string& pfad);
// The open file's size.
Resultat<std::int64_t> groesse(int fd, const std::string& pfad);
// One read; 0 at the end of the file.
Resultat<std::size_t> lies(int fd, std::span<char> ziel, const std::string& pfad);
// One write; how much of `daten` it took.
Resultat<std::size_t> schreibe(int fd, std::span<const char> daten, const std::string& pfad);
// Flushes the file's content to the disk.
Status synchronisiere(int fd, const std::string& pfad);
// Renames `von` to `nach`, replacing a file at `nach` in one step.
Status benenneUm(const std::string& von, const std::string& nach);
Status loesche(const std::string& pfad);
// What is at `pfad`, without following a link there unless `folgen`.
Resultat<DateiInfo> inspiziere(const std::string& pfad, bool folgen = false);
// Creates the folder `pfad`, private to the user where the system has such rights.
Status legeOrdnerAn(const std::string& pfad);
// The process's working folder.
Resultat<std::string> arbeitsordner();
// Sets the permission bits where the system has them; elsewhere nothing.
Status setzeRechte(const std::string& pfad, int rechte);

}  // namespace sys
}  // namespace kelvora::kern
