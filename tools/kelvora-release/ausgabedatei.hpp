// An output file that appears under its final name only when complete: it is
// written under a temporary name in the target's folder, flushed to disk and
// then renamed (or linked, when an existing file must not be replaced). A file
// that is not put in place is removed.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::release {

class Ausgabedatei {
 public:
  // Creates the temporary file beside `ziel` with permission bits `modus`.
  static kern::Resultat<Ausgabedatei> neu(std::string ziel, mode_t modus);
  ~Ausgabedatei();
  Ausgabedatei(Ausgabedatei&& andere) noexcept;
  Ausgabedatei& operator=(Ausgabedatei&&) = delete;
  Ausgabedatei(const Ausgabedatei&) = delete;

  const std::string& ziel() const { return ziel_; }
  const std::string& tempPfad() const { return temp_; }
  // Another final name in the same folder, for a name that depends on the content.
  void benenne(std::string ziel) { ziel_ = std::move(ziel); }

  kern::Status schreibe(std::string_view daten);
  // Copies a file's content, streamed.
  kern::Status kopiereVon(const std::string& quelle);
  // Flushes and closes the file; others may write it by path afterwards.
  kern::Status schliesse();
  // Closes the file and renames it over `ziel`, without flushing the folder.
  kern::Status benenneUm();
  // Renames the finished file over `ziel` and flushes the folder.
  kern::Status ersetze();
  // Puts the finished file at `ziel` only when nothing is there yet.
  kern::Status legeNeuAn();

 private:
  Ausgabedatei(std::string ziel, std::string temp, int fd)
      : ziel_(std::move(ziel)), temp_(std::move(temp)), fd_(fd) {}

  std::string ziel_;
  std::string temp_;
  int fd_ = -1;
  bool fertig_ = false;
};

// Flushes a file's content, or a folder's entries (after renames into it), to disk.
kern::Status synchronisiere(const std::string& pfad);

}  // namespace kelvora::release
