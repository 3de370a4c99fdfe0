#include "kern/netz/dateipfad.hpp"

namespace kelvora::kern {

namespace {
// A host other than "localhost" names a network share.
std::string mitFreigabe(const Adresse& u, std::string pfad) {
  if (u.Host.empty() || u.Host == "localhost") return pfad;
  return "//" + u.Host + pfad;
}
}  // namespace

std::string dateiPfad(const Adresse& u) { return mitFreigabe(u, u.pfadDekodiert()); }

std::string dateiPfadWindows(const Adresse& u) {
  std::string pfad = u.pfadDekodiert();
  // "/C:/x" becomes "C:/x" and then "C:\x"; a host "srv" with "/share/x" gives "\\srv\share\x".
  if (pfad.size() > 2 && pfad[0] == '/' && pfad[2] == ':') pfad.erase(0, 1);
  pfad = mitFreigabe(u, std::move(pfad));
  for (char& c : pfad) {
    if (c == '/') c = '\\';
  }
  return pfad;
}

}  // namespace kelvora::kern
