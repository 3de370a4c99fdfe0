// The previous version of the patcher during a self-update, kept under the
// executable's name with ".alt" appended so that it can be put back with one
// rename. How it gets there depends on the system: Linux copies it, so the
// executable's name never stays empty; Windows moves it aside, because a
// running executable can be renamed there but not replaced.
#pragma once

#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

// The rights of an executable where the system has such bits.
inline constexpr int ExeRechte = 0755;

// What sichereAlteVersion does to the executable, as the verb of the message
// when it fails ("… ließ sich nicht <verb>").
extern const std::string_view SichernVerb;

// Puts the previous version `exe` under `alt`; on failure nothing has changed.
Status sichereAlteVersion(const std::string& exe, const std::string& alt);
// Undoes sichereAlteVersion when the new version could not be put in place.
// Fails only when the previous version is not back at `exe` afterwards.
Status verwirfAlteVersion(const std::string& exe, const std::string& alt);

}  // namespace kelvora::kern
