/*
 * Drives the patcher's page through WebKitWebDriver over HTTP. The constructor starts the driver
 * under dbus-run-session in a new process group and polls /status for about ten seconds. It then
 * opens a session whose browser binary and arguments are the given program. On a failure it stores
 * a message in fehler_ and leaves sitzung_ empty. Every page command goes through befehl, which
 * builds the path below the session and reports a missing or non-200 reply as a test failure;
 * element, klicke, text, skript and warteAuf are built on it. The destructor ends the session,
 * then signals the whole process group and reaps the driver.
 */
#include "hilfe/webdriver.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "hilfe/kindergruppen.hpp"
#include "hilfe/kindumgebung.hpp"

namespace kelvora::test {

namespace {

constexpr const char* elementSchluessel = "element-6066-11e4-a52e-4f735466cecf";

// A loopback port that was free a moment ago.
int freierPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t laenge = sizeof a;
  // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &laenge);
  // The socket is closed so that the driver can bind the same port.
  close(s);
  return ntohs(a.sin_port);
}

}  // namespace

WebDriver::WebDriver(const std::string& programm, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& umgebung) {
  port_ = freierPort();
  Kindumgebung env(umgebung);

  // The driver and the program it starts share a session bus of their own,
  // in a process group of their own so that the end takes all of them.
  std::string portArg = "--port=" + std::to_string(port_);
  std::string bus = "dbus-run-session", trenner = "--", treiber = "WebKitWebDriver";
  char* argv[] = {bus.data(), trenner.data(), treiber.data(), portArg.data(), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Process group 0 makes the child's pid the group ID, so the destructor's kill(-treiber_)
  // reaches the bus and the driver together.
  posix_spawnattr_setpgroup(&attr, 0);
  const int spawn = posix_spawnp(&treiber_, bus.c_str(), nullptr, &attr, argv, env.zeiger());
  posix_spawnattr_destroy(&attr);
  if (spawn != 0) {
    fehler_ = "WebKitWebDriver nicht startbar";
    treiber_ = -1;
    return;
  }
  endeMitTestprogramm(treiber_);

  httplib::Client c("127.0.0.1", port_);
  bool laeuft = false;
  // 200 attempts, 50 ms apart, give the driver about ten seconds to answer /status.
  for (int i = 0; i < 200 && !laeuft; ++i) {
    if (auto r = c.Get("/status"); r && r->status == 200)
      laeuft = true;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!laeuft) {
    fehler_ = "WebKitWebDriver antwortet nicht";
    return;
  }
  nlohmann::json optionen = {{"binary", programm}, {"args", args}};
  nlohmann::json koerper = {{"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", optionen}}}}}};
  // Creating the session also starts the program, so this read waits up to 120 seconds.
  c.set_read_timeout(std::chrono::seconds(120));
  auto r = c.Post("/session", koerper.dump(), "application/json");
  if (!r) {
    fehler_ = "keine Antwort auf POST /session";
    return;
  }
  auto antwort = nlohmann::json::parse(r->body, nullptr, false);
  // Both a non-200 status and a body without value.sessionId count as failures; parse does not
  // throw here, so a body that is not JSON ends up here as well.
  if (r->status != 200 || !antwort.contains("value") || !antwort["value"].contains("sessionId")) {
    fehler_ = "Sitzung nicht erhalten: " + r->body;
    return;
  }
  sitzung_ = antwort["value"]["sessionId"].get<std::string>();
}

WebDriver::~WebDriver() {
  beende();
  if (treiber_ > 0) {
    // A negative pid sends SIGTERM to every process in the driver's group.
    kill(-treiber_, SIGTERM);
    int status = 0;
    waitpid(treiber_, &status, 0);
    vergissGruppe(treiber_);
  }
}

void WebDriver::beende() {
  // Clearing sitzung_ below makes a second call return at once, so calling beende before the
  // destructor is harmless.
  if (sitzung_.empty()) return;
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(std::chrono::seconds(60));
  c.Delete("/session/" + sitzung_);
  sitzung_.clear();
}

nlohmann::json WebDriver::befehl(const std::string& methode, const std::string& pfad,
                                 const nlohmann::json& koerper) {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(std::chrono::seconds(120));
  const std::string ziel = "/session/" + sitzung_ + pfad;
  // Every method other than "GET" is sent as a POST with the JSON body.
  auto r = methode == "GET" ? c.Get(ziel) : c.Post(ziel, koerper.dump(), "application/json");
  if (!r) {
    ADD_FAILURE() << methode << " " << pfad << ": keine Antwort";
    return nullptr;
  }
  auto antwort = nlohmann::json::parse(r->body, nullptr, false);
  if (r->status != 200) ADD_FAILURE() << methode << " " << pfad << ": " << r->body;
  // Only the reply's "value" member is returned; a body that is not an object, or has no value,
  // yields JSON null.
  return antwort.is_object() && antwort.contains("value") ? antwort["value"] : nlohmann::json(nullptr);
}

nlohmann::json WebDriver::skript(const std::string& skript, const nlohmann::json& args) {
  return befehl("POST", "/execute/sync", {{"script", skript}, {"args", args}});
}

std::string WebDriver::element(const std::string& css) {
  auto wert = befehl("POST", "/element", {{"using", "css selector"}, {"value", css}});
  // A found element comes back as an object whose single key is elementSchluessel; anything else
  // is reported as a failure and yields an empty ID.
  if (!wert.is_object() || !wert.contains(elementSchluessel)) {
    ADD_FAILURE() << "Element nicht gefunden: " << css << ": " << wert.dump();
    return "";
  }
  return wert[elementSchluessel].get<std::string>();
}

void WebDriver::klicke(const std::string& css) { befehl("POST", "/element/" + element(css) + "/click"); }

std::string WebDriver::text(const std::string& css) {
  auto wert = befehl("GET", "/element/" + element(css) + "/text");
  return wert.is_string() ? wert.get<std::string>() : "";
}

bool WebDriver::warteAuf(const std::string& bedingung, std::chrono::seconds frist) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  while (std::chrono::steady_clock::now() < ende) {
    auto wert = skript(bedingung);
    // A script result that is not a boolean counts as not yet true; the loop checks again every
    // 100 ms until frist runs out.
    if (wert.is_boolean() && wert.get<bool>()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace kelvora::test
