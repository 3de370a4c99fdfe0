// A download of the check into a file of its temporary folder.
#pragma once

#include <functional>
#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/schreibziel.hpp"

namespace kelvora::release {

// What writes a download to the target it is given, reporting progress.
using Ladevorgang = std::function<kern::Status(const kern::Schreibziel&, const kern::FortschrittFn&)>;

// Runs `laden` into the new file `pfad`, with progress under `name` on a
// terminal; the file is closed on every way out.
kern::Status ladeInDatei(const std::string& pfad, const std::string& name, const Ladevorgang& laden);

}  // namespace kelvora::release
