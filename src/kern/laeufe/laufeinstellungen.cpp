/*
 * Keeps two views of the settings: stand_, which the run reads, and ungespeichert_, the pending
 * change set. Each change updates both, and Speichere hands the change set to SpeichereAenderung
 * and takes what it wrote as the new stand_.
 */
#include "kern/laeufe/laufeinstellungen.hpp"

namespace kelvora::kern {

Resultat<Laufeinstellungen> Laufeinstellungen::Lies(std::string pfad, std::vector<std::string>& ungelesen) {
  Konfig stand = KELVORA_TRY(LadeKonfig(pfad, &ungelesen));
  return Laufeinstellungen(std::move(pfad), std::move(stand));
}

void Laufeinstellungen::MerkeOrdner(std::string ordner) {
  stand_.Ordner = ordner;
  ungespeichert_.Ordner = std::move(ordner);
}

void Laufeinstellungen::MerkeInstallation(std::string release, std::string ordner) {
  Konfigaenderung::Installation installation{std::move(release), std::move(ordner)};
  stand_.Installiert = installation.Release;
  stand_.InstOrdner = installation.Ordner;
  ungespeichert_.Installiert = std::move(installation);
}

void Laufeinstellungen::VergissInstallation(std::string ordner) {
  // A pending record of an installation is dropped, so the save carries only the clearing.
  ungespeichert_.Installiert.reset();
  ungespeichert_.VergissInstallationIn = std::move(ordner);
  ungespeichert_.WendeAn(stand_);
}

void Laufeinstellungen::SperreHaupt(std::string id) {
  ungespeichert_.GesperrteHaupt.push_back(std::move(id));
  ungespeichert_.WendeAn(stand_);
}

void Laufeinstellungen::MerkeStand(const std::string& adresse, const std::string& zeit,
                                   const std::string& schluessel) {
  // Only a time the Konfig accepted becomes pending; a refused one leaves the change set as it
  // was.
  if (stand_.MerkeStand(adresse, zeit, schluessel)) {
    ungespeichert_.ManifestStaende.insert_or_assign(adresse, ManifestStand{zeit, schluessel});
  }
}

Status Laufeinstellungen::Speichere() {
  // With no pending change nothing is written and stand_ is not refreshed.
  if (ungespeichert_.Leer()) return ok();
  // When writing fails, KELVORA_TRY returns here, so the change set stays pending and a later
  // Speichere tries it again.
  Konfig geschrieben = KELVORA_TRY(SpeichereAenderung(pfad_, ungespeichert_));
  // What is saved is no longer this run's to write: a later save must not
  // put it back over what another patcher saved after it.
  ungespeichert_ = {};
  stand_ = std::move(geschrieben);
  return ok();
}

}  // namespace kelvora::kern
