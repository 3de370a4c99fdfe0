// Which proxy one request goes through: the environment's HTTPS_PROXY /
// https_proxy, unless NO_PROXY / no_proxy names the request's host. The list
// is judged here rather than by libcurl, which ignores entries with a port.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"
#include "kern/netz/adresse.hpp"
#include "kern/netz/proxyadresse.hpp"

namespace kelvora::kern {

// The proxy for a request to `ziel` (an https address), or none; an error
// when the variable that names it holds no readable proxy address.
Resultat<std::optional<Proxy>> proxyFuer(const Adresse& ziel);

// True when the no-proxy list `liste` covers `host` (a name or an IP address,
// without brackets) on `port`. Entries are separated by commas: "*" for every
// host; an IP address; a network in CIDR form; a domain name, which also
// covers its subdomains (with a leading "." or "*." only its subdomains); an
// address or name may carry a port (":443", "[::1]:443") and then covers only
// that port. Names compare without regard to letter case.
bool ohneProxy(std::string_view liste, std::string_view host, std::string_view port);

}  // namespace kelvora::kern
