// What one run reads from the settings file and what it changes there. The
// run reads the file once; each change is made in its copy at once and kept
// until the next save, which applies only these changes to the file as it is
// then. So a run never writes back what another patcher saved meanwhile.
#pragma once

#include <string>
#include <vector>

#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

class Laufeinstellungen {
 public:
  // Reads the settings at `pfad`; the keys of fields that did not read are
  // added to `ungelesen`.
  static Resultat<Laufeinstellungen> Lies(std::string pfad, std::vector<std::string>& ungelesen);

  // The settings as read, with this run's changes, and after each save with
  // what other patchers saved meanwhile.
  const Konfig& Stand() const { return stand_; }
  const std::string& Pfad() const { return pfad_; }

  void MerkeOrdner(std::string ordner);
  void MerkeInstallation(std::string release, std::string ordner);
  // Clears the release recorded for `ordner`; one recorded for another folder stays.
  void VergissInstallation(std::string ordner);
  void SperreHaupt(std::string id);
  // Remembers `zeit`, vouched for by `schluessel`, for `adresse` unless a
  // later time that still counts is remembered.
  void MerkeStand(const std::string& adresse, const std::string& zeit, const std::string& schluessel);

  // Writes what changed since the last save, when anything did.
  Status Speichere();

 private:
  Laufeinstellungen(std::string pfad, Konfig stand) : pfad_(std::move(pfad)), stand_(std::move(stand)) {}

  std::string pfad_;
  Konfig stand_;
  Konfigaenderung ungespeichert_;
};

}  // namespace kelvora::kern
