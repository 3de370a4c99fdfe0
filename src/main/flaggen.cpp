/*
 * Parses command-line options into variables owned by the caller. schalter and text register an
 * Option whose pointer names its target, and they set the target to its default at once, so
 * registration must come before lies. lies walks the arguments from the front, looks each name up
 * with finde and writes switches and texts. Errors go through scheitere, which prints the message
 * and the usage listing before returning the error.
 */
#include "main/flaggen.hpp"

#include <algorithm>

#include "kern/grundlagen/format.hpp"

namespace kelvora {

constinit const kern::Sentinel ErrHilfe{"flag: help requested"};

std::optional<bool> wahrheitswort(std::string_view wort) {
  // Only exact matches count: "yes" or "TrUe" give no word.
  for (std::string_view an : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (wort == an) return true;
  }
  for (std::string_view aus : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (wort == aus) return false;
  }
  return std::nullopt;
}

void Flaggen::schalter(std::string name, bool* ziel, std::string hilfe) {
  *ziel = false;
  optionen_.push_back(Option{std::move(name), std::move(hilfe), "", ziel, nullptr});
}

void Flaggen::text(std::string name, std::string* ziel, std::string vorgabe, std::string hilfe) {
  *ziel = vorgabe;
  optionen_.push_back(Option{std::move(name), std::move(hilfe), std::move(vorgabe), nullptr, ziel});
}

const Flaggen::Option* Flaggen::finde(std::string_view name) const {
  auto it = std::find_if(optionen_.begin(), optionen_.end(), [&](const Option& o) { return o.Name == name; });
  return it == optionen_.end() ? nullptr : &*it;
}

kern::Fehler Flaggen::scheitere(std::string meldung, std::ostream& aus) const {
  aus << meldung << '\n';
  nutzung(aus);
  return kern::Fehler::neu(std::move(meldung));
}

kern::Resultat<std::vector<std::string>> Flaggen::lies(const std::vector<std::string>& args,
                                                       std::ostream& aus) {
  std::size_t naechstes = 0;
  while (naechstes < args.size()) {
    const std::string& arg = args[naechstes];
    // A lone "-" or an argument without a dash ends the options and stays among the returned
    // arguments.
    if (arg.size() < 2 || arg[0] != '-') break;
    const std::size_t striche = arg[1] == '-' ? 2 : 1;
    // "--" is consumed itself, and everything after it is returned untouched.
    if (arg == "--") {
      ++naechstes;
      break;
    }
    std::string name = arg.substr(striche);
    // "---x", "--=x" and "-=x" are rejected as bad syntax.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return scheitere(kern::format("bad flag syntax: %s", arg), aus);
    }
    ++naechstes;

    std::optional<std::string> wert;
    // The split is at the first '=': "-a=b=c" gives the name "a" and the value "b=c".
    if (const auto gleich = name.find('='); gleich != std::string::npos) {
      wert = name.substr(gleich + 1);
      name.resize(gleich);
    }
    const Option* option = finde(name);
    if (option == nullptr) {
      // -h and -help act as help only when no option of that name is registered.
      if (name == "help" || name == "h") {
        nutzung(aus);
        return kern::Fehler(ErrHilfe);
      }
      return scheitere(kern::format("flag provided but not defined: -%s", name), aus);
    }

    if (option->Schalter != nullptr) {
      // A switch without "=" is on. In "-v false", "false" is not read as its value; it ends
      // option reading as a plain argument.
      const std::optional<bool> an = wert ? wahrheitswort(*wert) : true;
      if (!an)
        return scheitere(kern::format("invalid boolean value %q for -%s: parse error", *wert, name), aus);
      *option->Schalter = *an;
      continue;
    }
    if (!wert) {
      if (naechstes == args.size()) return scheitere(kern::format("flag needs an argument: -%s", name), aus);
      // The next argument is taken even when it starts with a dash: "-o -x" sets o to "-x".
      wert = args[naechstes++];
    }
    *option->Text = *wert;
  }
  // naechstes now points past the last option and any "--".
  return std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(naechstes), args.end());
}

void Flaggen::nutzung(std::ostream& aus) const {
  std::vector<const Option*> sortiert;
  for (const Option& o : optionen_) sortiert.push_back(&o);
  // Pointers are sorted instead of the options, so optionen_ keeps its registration order.
  std::sort(sortiert.begin(), sortiert.end(),
            [](const Option* a, const Option* b) { return a->Name < b->Name; });

  aus << "Usage of " << name_ << ":\n";
  for (const Option* o : sortiert) {
    aus << "  -" << o->Name << (o->Text != nullptr ? " string" : "") << "\n    \t" << o->Hilfe;
    // An empty default is not shown.
    if (!o->Vorgabe.empty()) aus << " (default " << kern::quote(o->Vorgabe) << ")";
    aus << '\n';
  }
}

}  // namespace kelvora
