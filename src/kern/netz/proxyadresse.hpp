// A proxy address as a player writes it into HTTPS_PROXY: read strictly, so
// that a password typed as it is (with "@", "#", "/" or a blank in it) is
// refused with a hint instead of being cut into a wrong host, and so that no
// message ever quotes the address, whose user information is secret.
#pragma once

#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

struct Proxy {
  std::string URL;       // as the environment gives it, credentials included
  std::string Anzeige;   // host:port, for messages; never the credentials
  std::string Variable;  // the environment variable that names it
};

// Reads `url`, the value of the environment variable `variable`. Accepted:
// [scheme://][user[:password]@]host[:port][/], the scheme one of http, https,
// socks4, socks4a, socks5, socks5h (none means http), special characters in
// user and password percent-encoded. The error names the variable and says
// how to write special characters; it never contains any part of `url`.
Resultat<Proxy> leseProxy(std::string_view url, std::string_view variable);

// "host:port" of a proxy address, with the port libcurl uses when none is
// written (443 for an https proxy, 1080 otherwise); user name and password
// never appear.
std::string proxyAnzeige(std::string_view proxyURL);

}  // namespace kelvora::kern
