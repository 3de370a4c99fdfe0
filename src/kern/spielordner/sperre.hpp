// Run locks: one process at a time per client folder and per patcher folder.
// A lock is a file in the folder concerned that exists only while it is held;
// a held lock is refused at once with ErrLaeuftBereits, never waited for.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// Lock file names in the folder they guard.
inline constexpr std::string_view SperrDatei = ".kelvora-sperre";
inline constexpr std::string_view PatcherSperrDatei = ".kelvora-patcher-sperre";

// Releases a held lock; call exactly once on every way out of the guarded work.
// Further calls do nothing.
using Frei = std::function<void()>;

// The client-folder lock; failures other than a held lock worded by schreibFehler.
Resultat<Frei> Sperre(const std::string& ordner);
// The patcher-folder lock; failures other than a held lock worded by patcherSchreibFehler.
Resultat<Frei> SperrePatcher(const std::string& ordner);
// Takes the lock held through the file `pfad`.
Resultat<Frei> sperre(const std::string& pfad);
// True for a file held by another program or refused access.
bool istSperrFehler(const Fehler& err);

}  // namespace kelvora::kern
