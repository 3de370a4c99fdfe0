// A small W3C WebDriver client for WebKitGTK's driver (WebKitWebDriver): it
// starts the driver on a free loopback port, opens a session whose browser
// is the patcher's own executable, and offers what a player does on the
// page: find, click, read, and look (screenshots).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvora::test {

class WebDriver {
 public:
  // Starts `WebKitWebDriver` with the environment `umgebung` (added to the
  // test's own) and a session that runs `programm` with `args`. Fails the
  // test when the session cannot be had.
  WebDriver(const std::string& programm, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& umgebung);
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  bool bereit() const { return !sitzung_.empty(); }
  const std::string& fehler() const { return fehler_; }

  // Runs `skript` (the body of a function) in the page and returns its value.
  nlohmann::json skript(const std::string& skript, const nlohmann::json& args = nlohmann::json::array());
  // Clicks the element that `css` selects.
  void klicke(const std::string& css);
  // The visible text of the element that `css` selects.
  std::string text(const std::string& css);
  // Waits until `bedingung` (a script body returning true) holds, at most `frist`.
  bool warteAuf(const std::string& bedingung, std::chrono::seconds frist = std::chrono::seconds(60));
  // Ends the session; the driver then ends the program.
  void beende();

  // The raw command: `methode` on `pfad` below the session with `koerper`.
  nlohmann::json befehl(const std::string& methode, const std::string& pfad,
                        const nlohmann::json& koerper = nlohmann::json::object());

 private:
  std::string element(const std::string& css);

  pid_t treiber_ = -1;
  int port_ = 0;
  std::string sitzung_;
  std::string fehler_;
};

}  // namespace kelvora::test
