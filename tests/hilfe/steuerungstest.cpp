/*
 * Implements the SteuerungTest fixture and the Seitenantwort reply reader. The constructor points
 * the Steuerung at a settings file below the temporary folder and creates a client folder holding
 * a game executable. It also replaces link opening and the progress sink with recorders that share
 * mu_. frage numbers each request from a counter, runs it through Bearbeite, writes the Antwort as
 * JSON and parses it back. Tests therefore inspect, through Seitenantwort, the same text a page
 * would receive. The other helpers write or load the settings file and make writes to the settings
 * folder fail with EIO.
 */
#include "hilfe/steuerungstest.hpp"

#include <cerrno>

namespace kelvora::test {

namespace fs = std::filesystem;

bool Seitenantwort::ok() const { return kern::json::feld(ganz, "ok")->Wahrheit; }

std::string Seitenantwort::fehler() const {
  const auto* f = kern::json::feld(ganz, "fehler");
  return f ? f->Text : "";
}

const kern::json::Wert* Seitenantwort::daten() const { return kern::json::feld(ganz, "daten"); }

std::vector<std::string> Seitenantwort::schluessel() const {
  std::vector<std::string> s;
  if (daten()) {
    for (const auto& [name, wert] : daten()->Objekt) s.push_back(name);
  }
  return s;
}

const kern::json::Wert& Seitenantwort::wert(std::string_view schluessel) const {
  // The method returns a reference, so a missing key needs an object that outlives the call; this
  // one function-static default value serves every missing key.
  static const kern::json::Wert fehlt;
  const auto* w = daten() ? kern::json::feld(*daten(), schluessel) : nullptr;
  return w ? *w : fehlt;
}

bool Seitenantwort::wahr(std::string_view schluessel) const {
  const auto& w = wert(schluessel);
  return w.Art == kern::json::Wert::Art::Wahrheit && w.Wahrheit;
}

SteuerungTest::SteuerungTest() {
  konfigPfad = (tmp / "einstellungen" / "patcher.json").string();
  client = tmp / "Orvandel";
  fs::create_directories(client);
  schreibeDatei(client / "ovgame.exe", "Spiel");
  st.Parameter.KonfigPfad = konfigPfad;
  // Opening a link only records the address and reports success; nothing is opened.
  st.P.OeffneLink = [this](const std::string& adresse) {
    std::lock_guard g(mu_);
    geoeffnet_.push_back(adresse);
    return kern::ok();
  };
  // The record is stored under the lock, but beiFortschritt runs after the lock is released, so
  // the callback may itself call fortschritte() without deadlocking on the non-recursive mutex.
  st.Fortschritt = [this](const steuerung::Fortschritt& f) {
    {
      std::lock_guard g(mu_);
      fortschritte_.push_back(f);
    }
    if (beiFortschritt) beiFortschritt(f);
  };
}

Seitenantwort SteuerungTest::frage(std::string befehl, std::string daten) {
  std::int64_t id = 0;
  {
    std::lock_guard g(mu_);
    // The counter starts at 100, so the first request gets ID 101.
    id = ++naechsteID_;
  }
  const steuerung::Antwort a =
      st.Bearbeite(kern::Kontext::hintergrund(),
                   steuerung::Anfrage{.ID = id, .Befehl = std::move(befehl), .Daten = std::move(daten)});
  kern::json::Schreiber s;
  schreibeJson(s, a);
  // The reply is serialized and parsed again rather than read directly, so the assertions below
  // see only what survives the JSON round trip.
  auto wert = kern::json::lies(s.ergebnis());
  EXPECT_TRUE(wert.has_value()) << s.ergebnis();
  if (!wert) return {};
  EXPECT_EQ(kern::json::feld(*wert, "id")->Zahl, id);
  return {*wert};
}

void SteuerungTest::merkeOrdner(const fs::path& ordner, std::string installiert, std::string instOrdner) {
  kern::Konfig k;
  k.Ordner = ordner.string();
  k.Installiert = std::move(installiert);
  k.InstOrdner = std::move(instOrdner);
  ASSERT_TRUE(k.Speichere(konfigPfad).has_value());
}

kern::Konfig SteuerungTest::konfig() const { return kern::LadeKonfig(konfigPfad).value(); }

void SteuerungTest::einstellungenSchreibgeschuetzt(std::string auch) {
  // The trailing slash makes the prefix match only paths inside the folder; for example, a sibling
  // ".../einstellungen2/x" does not start with ".../einstellungen/".
  const std::string ordner = fs::path(konfigPfad).parent_path().string() + "/";
  greifeEin([ordner, auch = std::move(auch)](int, std::string_view, const std::string& pfad) {
    // Paths inside the settings folder, and the single extra path auch when it is non-empty, get
    // EIO; every other path gets 0.
    return pfad.starts_with(ordner) || (!auch.empty() && pfad == auch) ? EIO : 0;
  });
}

std::vector<steuerung::Fortschritt> SteuerungTest::fortschritte() const {
  std::lock_guard g(mu_);
  return fortschritte_;
}

std::vector<std::string> SteuerungTest::geoeffnet() const {
  std::lock_guard g(mu_);
  return geoeffnet_;
}

}  // namespace kelvora::test
