// The offered patchers, downloaded once into the check's temporary folder:
// the signature check may need the keys they carry before the offers' own
// checks come.
#pragma once

#include "einsatz.hpp"

namespace kelvora::release {

// `system`'s offer `p` of the fetched manifest, downloaded and read; the
// result of the first call for each system stands.
const kern::Resultat<GeladenesAngebot>& ladeAngebot(Einsatz& e, kern::Zielsystem system,
                                                    const kern::PatcherDatei& p);

}  // namespace kelvora::release
