// The window run: the window front end with one controller for the process.
#include "main/fensterstart.hpp"

#include <utility>

#include "fenster/fenster.hpp"
#include "main/start.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora {

int fensterStarten(const Optionen& o, const std::vector<std::string>& args) {
  // The window's command tasks have ended when Starte returns.
  // --ordner has no effect in a window: the page works on the remembered
  // folder and on the one the player chooses there.
  kern::Laufparameter parameter = o.Lauf;
  parameter.Ordner.clear();
  steuerung::Steuerung st(std::move(parameter));
  st.NachSelbstUpdate = o.NachSelbstUpdate;
  st.Exe = eigeneExe();
  return fenster::Starte(st, args);
}

}  // namespace kelvora
