#include "kern/netz/quelle.hpp"

namespace kelvora::kern {

std::string dateiPfadHier(const Adresse& u) { return dateiPfad(u); }

}  // namespace kelvora::kern
