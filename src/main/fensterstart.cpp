// The window run: the window front end with one controller for the process.
#include "main/fensterstart.hpp"

#include "fenster/fenster.hpp"
#include "main/start.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora {

int fensterStarten(const Optionen& o, const std::vector<std::string>& args) {
  // The controller lives as long as the process, never destroyed: page
  // commands still running on their own tasks when the window has closed
  // keep using it.
  static auto* const st = new steuerung::Steuerung();
  st->KonfigPfad = o.KonfigPfad;
  st->ManifestURL = o.ManifestURL;
  st->NurPruefen = o.NurPruefen;
  st->NachSelbstUpdate = o.NachSelbstUpdate;
  st->Exe = eigeneExe();
  return fenster::Starte(*st, args);
}

}  // namespace kelvora
