/*
 * On this build, file paths keep the POSIX form with forward slashes.
 */
#include "kern/netz/dateipfad.hpp"

namespace kelvora::kern {

std::string dateiPfadHier(const Adresse& u) { return dateiPfad(u); }

}  // namespace kelvora::kern
