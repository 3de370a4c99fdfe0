#include "assets/assets.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kern/system/pfad.hpp"

namespace kelvora::assets {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> Typen = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".jpg", "image/jpeg"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
}};

// `name` cleaned by the web's rules, the same on every system: only "/"
// separates, "." goes, and ".." stops at the root, so no name climbs out of
// the set. (A system's path rules would read "\\" as a separator on Windows,
// or a leading "//" as a network share.)
std::string webPfad(std::string_view name) {
  std::vector<std::string_view> teile;
  for (std::string_view teil : kern::bestandteile(name, "/")) {
    if (teil == ".") continue;
    if (teil == "..") {
      if (!teile.empty()) teile.pop_back();
      continue;
    }
    teile.push_back(teil);
  }
  std::string pfad;
  for (std::string_view teil : teile) {
    if (!pfad.empty()) pfad += '/';
    pfad += teil;
  }
  return pfad;
}

}  // namespace

std::string_view mimeTyp(std::string_view name) {
  const std::string_view letztes = name.substr(name.rfind('/') + 1);
  const std::size_t punkt = letztes.rfind('.');
  if (punkt != std::string_view::npos) {
    const std::string_view endung = letztes.substr(punkt);
    for (const auto& [e, typ] : Typen) {
      if (e == endung) return typ;
    }
  }
  return "application/octet-stream";
}

Fund Datei(std::string_view name) {
  std::string pfad = webPfad(name);
  if (pfad.empty()) pfad = "index.html";
  const auto treffer =
      std::ranges::find_if(Dateien, [&](const EingebetteteDatei& d) { return d.Pfad == pfad; });
  if (treffer == Dateien.end()) return {};
  return {treffer->Inhalt, mimeTyp(pfad), true};
}

}  // namespace kelvora::assets
