/*
 * Starts a private squid in the foreground (-N) with a configuration made from fixed settings plus
 * the test's rules. Logs go into the server's temporary folder, which zugriffe reads back. The
 * process itself is started and waited for through Dienst.
 */
#include "hilfe/squid.hpp"

#include <pwd.h>
#include <unistd.h>

#include "hilfe/nginx.hpp"

namespace kelvora::test {

namespace fs = std::filesystem;

Squid::Squid(const std::string& regeln, const std::vector<int>& ports) {
  // Started as root, squid works as Debian's user "proxy", which writes its
  // logs in here and whose helpers read the files in here.
  freigebenZumLesen(ordner_.pfad());
  // The folder is handed over only when running as root and the user "proxy" exists; otherwise it
  // keeps its owner.
  if (const passwd* proxy = getpwnam("proxy"); proxy != nullptr && geteuid() == 0) {
    if (chown(ordner_.pfad().c_str(), proxy->pw_uid, proxy->pw_gid) != 0) {
      throw std::runtime_error("cannot hand the squid folder to the user proxy");
    }
  }
  // The cache is denied, and PID, netdb and store log files are switched off, so nothing of
  // squid's state outlives the folder.
  const std::string kopf =
      "visible_hostname kelvora-test\n"
      "pid_filename none\n"
      "cache_log {ordner}/cache.log\n"
      "access_log stdio:{ordner}/access.log\n"
      "cache_store_log none\n"
      "netdb_filename none\n"
      "pinger_enable off\n"
      "cache deny all\n"
      "shutdown_lifetime 0 seconds\n"
      "coredump_dir {ordner}\n"
      "dns_nameservers 127.0.0.1\n";
  // Only {ordner} is filled in, so the rules may use it too.
  schreibeDatei(ordner_ / "squid.conf", setzeEin(kopf + regeln, {{"ordner", ordner_.pfad().string()}}));
  dienst_ = std::make_unique<Dienst>("/usr/sbin/squid",
                                     std::vector<std::string>{"-N", "-f", (ordner_ / "squid.conf").string()},
                                     ports, ordner_ / "ausgabe.log");
}

std::string Squid::zugriffe() const { return leseWennDa(ordner_ / "access.log"); }

}  // namespace kelvora::test
