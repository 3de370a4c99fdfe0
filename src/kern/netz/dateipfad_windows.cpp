/*
 * On this build, file paths take the Windows form with drive letters and backslashes.
 */
#include "kern/netz/dateipfad.hpp"

namespace kelvora::kern {

std::string dateiPfadHier(const Adresse& u) { return dateiPfadWindows(u); }

}  // namespace kelvora::kern
