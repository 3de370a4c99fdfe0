// Which requests go through the environment's proxy, and how a proxy is named
// in messages.
#include "kern/netz/proxywahl.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "kern/netz/statustext.hpp"

namespace kelvora::kern {
namespace {

TEST(Proxywahl, NoProxyListCoversHostsPortsAndNetworks) {
  struct Fall {
    const char* liste;
    const char* host;
    const char* port;
    bool ohne;
  };
  const Fall faelle[] = {
      {"", "example.org", "443", false},
      {"*", "example.org", "443", true},
      // Names: the domain and its subdomains, without regard to case.
      {"example.org", "example.org", "443", true},
      {"example.org", "cdn.example.org", "443", true},
      {"EXAMPLE.org", "Example.ORG", "443", true},
      {"example.org", "badexample.org", "443", false},
      {".example.org", "example.org", "443", false},
      {".example.org", "cdn.example.org", "443", true},
      {"*.example.org", "cdn.example.org", "443", true},
      {"*.example.org", "example.org", "443", false},
      // A port narrows an entry to that port.
      {"example.org:8443", "example.org", "8443", true},
      {"example.org:8443", "example.org", "443", false},
      {"127.0.0.1:47401", "127.0.0.1", "47401", true},
      {"127.0.0.1:47401", "127.0.0.1", "47402", false},
      {"[::1]:8443", "::1", "8443", true},
      {"[::1]:8443", "::1", "443", false},
      // Addresses compare as addresses, in every spelling.
      {"127.0.0.1", "127.0.0.1", "443", true},
      {"::1", "::1", "443", true},
      {"0:0:0:0:0:0:0:1", "::1", "443", true},
      {"127.0.0.1", "127.0.0.2", "443", false},
      {"127.0.0.1", "localhost", "443", false},
      // Networks cover addresses, never names.
      {"127.0.0.0/8", "127.1.2.3", "443", true},
      {"127.0.0.0/8", "128.0.0.1", "443", false},
      {"10.1.0.0/16", "10.1.255.255", "443", true},
      {"10.1.0.0/16", "10.2.0.0", "443", false},
      {"0.0.0.0/0", "192.0.2.1", "443", true},
      {"fd00::/8", "fd12::1", "443", true},
      {"fd00::/8", "fe80::1", "443", false},
      {"127.0.0.0/8", "::1", "443", false},
      {"127.0.0.0/33", "127.0.0.1", "443", false},
      {"127.0.0.0/8", "localhost", "443", false},
      // A list, with blanks and empty entries.
      {"example.org, ,10.0.0.0/8 , localhost:8443", "localhost", "8443", true},
      {"example.org, ,10.0.0.0/8 , localhost:8443", "localhost", "443", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.liste) + " / " + f.host + ":" + f.port);
    EXPECT_EQ(ohneProxy(f.liste, f.host, f.port), f.ohne);
  }
}

TEST(Proxywahl, ProxyIsNamedByHostAndPortWithoutCredentials) {
  struct Fall {
    const char* url;
    const char* anzeige;
  };
  const Fall faelle[] = {
      {"http://127.0.0.1:3128", "127.0.0.1:3128"},
      {"http://spieler:p%40ss%3Aw%C3%B6rd@127.0.0.1:3128/", "127.0.0.1:3128"},
      {"127.0.0.1:3128", "127.0.0.1:3128"},
      {"spieler:geheim@proxy.example:8080", "proxy.example:8080"},
      {"http://proxy.example", "proxy.example:1080"},
      {"https://proxy.example", "proxy.example:443"},
      {"http://[::1]:3128", "[::1]:3128"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.url);
    EXPECT_EQ(proxyAnzeige(f.url), f.anzeige);
  }
}

TEST(Proxywahl, EnvironmentDecidesPerRequest) {
  const auto setze = [](const char* name, const char* wert) { ::setenv(name, wert, 1); };
  setze("HTTPS_PROXY", "http://nutzer:kennwort@127.0.0.1:3128");
  setze("https_proxy", "");
  setze("NO_PROXY", "");
  setze("no_proxy", "127.0.0.1:8443");
  const Adresse umgangen = zerlegeAdresse("https://127.0.0.1:8443/manifest.json").value();
  const Adresse standardPort = zerlegeAdresse("https://127.0.0.1/manifest.json").value();
  EXPECT_EQ(proxyFuer(umgangen).value(), std::nullopt);
  const std::optional<Proxy> p = proxyFuer(standardPort).value();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->URL, "http://nutzer:kennwort@127.0.0.1:3128");
  EXPECT_EQ(p->Anzeige, "127.0.0.1:3128");
  // The port a request does not write is 443.
  setze("NO_PROXY", "127.0.0.1:443");
  EXPECT_EQ(proxyFuer(standardPort).value(), std::nullopt);
  // A bypassed proxy is not read at all, so its faults do not matter.
  setze("HTTPS_PROXY", "http://nutzer:kenn wort@127.0.0.1:3128");
  EXPECT_EQ(proxyFuer(standardPort).value(), std::nullopt);
  setze("NO_PROXY", "");
  setze("HTTPS_PROXY", "");
  setze("https_proxy", "http://nutzer:kenn#wort@127.0.0.1:3128");
  auto klein = proxyFuer(standardPort);
  ASSERT_FALSE(klein.has_value());
  EXPECT_TRUE(klein.error().text().starts_with("die Proxy-Adresse in https_proxy ist nicht lesbar. "))
      << klein.error().text();
  setze("https_proxy", "");
  EXPECT_EQ(proxyFuer(standardPort).value(), std::nullopt);
}

// A password typed as it is must neither be cut into a wrong host nor shown:
// every refusal names the variable and how to write special characters, and
// quotes nothing of the address.
TEST(Proxywahl, AnUnreadableProxyAddressIsRefusedWithoutShowingIt) {
  const std::string hinweis =
      ". Sonderzeichen in Benutzername oder Passwort müssen prozentkodiert geschrieben werden: @ als %40, "
      "# als %23, : als %3A, / als %2F, % als %25, ein Leerzeichen als %20";
  const std::string unlesbar = "die Proxy-Adresse in HTTPS_PROXY ist nicht lesbar" + hinweis;
  const std::string port =
      "die Proxy-Adresse in HTTPS_PROXY hat keinen gültigen Port (eine Zahl von 1 bis 65535)" + hinweis;
  struct Fall {
    const char* url;
    std::string fehler;  // empty: accepted
    const char* anzeige;
  };
  const Fall faelle[] = {
      {"http://spieler:geh@im:1@127.0.0.1:13128", unlesbar, ""},
      {"http://spieler:geh#im@127.0.0.1:13128", unlesbar, ""},
      {"http://spieler:geh im@127.0.0.1:13128", unlesbar, ""},
      {"http://spieler:geh/im@127.0.0.1:13128", unlesbar, ""},
      {"http://spieler:geh?im@127.0.0.1:13128", unlesbar, ""},
      {"http://spieler:100%ig@127.0.0.1:13128", unlesbar, ""},
      {"spieler:geh@im@127.0.0.1:13128", unlesbar, ""},
      {"http://spieler:geheim@127.0.0.1:131280", port, ""},
      {"http://spieler:geheim@127.0.0.1:0", port, ""},
      {"http://spieler:geheim@127.0.0.1:zwei", port, ""},
      {"http://spieler:geheim@127.0.0.1:", port, ""},
      {"http://spieler:geheim@:3128", "die Proxy-Adresse in HTTPS_PROXY nennt keinen Rechner" + hinweis, ""},
      {"ftp://spieler:geheim@127.0.0.1:3128",
       "die Proxy-Adresse in HTTPS_PROXY nennt die Art \"ftp\", möglich sind http, https, socks4, socks4a, "
       "socks5 und socks5h" +
           hinweis,
       ""},
      // Encoded, as the hint says, they are fine.
      {"http://spieler:geh%40im%3A1@127.0.0.1:13128", "", "127.0.0.1:13128"},
      {"http://spieler:geh%23im%20x%2F@127.0.0.1:13128/", "", "127.0.0.1:13128"},
      {"socks5h://spieler:geheim@[::1]:1080", "", "[::1]:1080"},
      {"https://proxy.example", "", "proxy.example:443"},
      {"127.0.0.1:3128", "", "127.0.0.1:3128"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.url);
    auto p = leseProxy(f.url, "HTTPS_PROXY");
    if (f.fehler.empty()) {
      ASSERT_TRUE(p.has_value()) << p.error().text();
      EXPECT_EQ(p->URL, f.url);
      EXPECT_EQ(p->Anzeige, f.anzeige);
      continue;
    }
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().text(), f.fehler);
    for (const char* geheim : {"geh", "geheim", "spieler"}) {
      EXPECT_EQ(p.error().text().find(geheim), std::string::npos) << geheim;
    }
  }
}

TEST(Statustext, AnswersWithoutReasonReadAsOverHttp11) {
  EXPECT_EQ(statusText(404), "404 Not Found");
  EXPECT_EQ(statusText(407), "407 Proxy Authentication Required");
  EXPECT_EQ(statusText(599), "599");
}

}  // namespace
}  // namespace kelvora::kern
