// The controller as the window sees it: a Steuerung on real folders and a real
// settings file, a recording platform in place of the window, and each reply
// read back from the JSON that would reach the page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hilfe/primitive.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/json.hpp"
#include "steuerung/steuerung.hpp"

namespace kelvora::test {

// One reply as the page receives it.
struct Seitenantwort {
  kern::json::Wert ganz;

  bool ok() const;
  std::string fehler() const;
  // The reply data; nullptr when the reply has none.
  const kern::json::Wert* daten() const;
  // The keys of the reply data, in order; empty when there is no data.
  std::vector<std::string> schluessel() const;
  // A member of the reply data; a null value when it is absent.
  const kern::json::Wert& wert(std::string_view schluessel) const;
  std::string text(std::string_view schluessel) const { return wert(schluessel).Text; }
  bool wahr(std::string_view schluessel) const;
};

class SteuerungTest : public ::testing::Test {
 protected:
  SteuerungTest();

  // Sends one command as the window does and reads the reply back.
  Seitenantwort frage(std::string befehl, std::string daten = "");
  // Writes settings that remember `ordner`.
  void merkeOrdner(const std::filesystem::path& ordner, std::string installiert = "",
                   std::string instOrdner = "");
  kern::Konfig konfig() const;
  // From now on every change in the settings folder fails with EIO, and so
  // does one on the path `auch`, when given.
  void einstellungenSchreibgeschuetzt(std::string auch = "");
  // The records that reached the sink so far.
  std::vector<steuerung::Fortschritt> fortschritte() const;
  std::vector<std::string> geoeffnet() const;

  PrimitivWache wache;
  TempOrdner tmp;
  std::string konfigPfad;
  std::filesystem::path client;  // a client folder with "ovgame.exe"
  steuerung::Steuerung st;
  // Called for every record on the operation's task, after it was recorded.
  std::function<void(const steuerung::Fortschritt&)> beiFortschritt;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> geoeffnet_;
  std::vector<steuerung::Fortschritt> fortschritte_;
  std::int64_t naechsteID_ = 100;
};

}  // namespace kelvora::test
