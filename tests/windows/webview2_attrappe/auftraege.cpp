/*
 * Plays orders from files in the control folder into the current web view. beginneAuftraege keeps
 * the control in a function-local holder and starts a 50 ms thread timer. On each tick, pruefe
 * takes the first pending file by name, reads it and deletes it, parses it as JSON and hands it to
 * fuehreAus. fuehreAus acts on the first key it knows and writes results and faults to the
 * protocol. Each call of beginneAuftraege replaces the held control and also starts one more
 * timer.
 */
#include "auftraege.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "anhalten.hpp"
#include "handler.hpp"
#include "protokoll.hpp"

namespace kelvora::attrappe {
namespace {

// Period of the timer that polls for orders.
constexpr UINT abstandMs = 50;

// The holder lives inside a function so it exists before its first use. Assigning a new control
// releases the previous one.
Halter<Steuerelement>& aktuelles() {
  static Halter<Steuerelement> steuerelement;
  return steuerelement;
}

std::wstring ordner() { return steuerordner() + L"\\auftraege"; }

std::vector<std::wstring> wartende() {
  std::vector<std::wstring> namen;
  WIN32_FIND_DATAW daten;
  HANDLE suche = FindFirstFileW((ordner() + L"\\*").c_str(), &daten);
  if (suche == INVALID_HANDLE_VALUE) return namen;
  do {
    // Skips directories and every name starting with ".", which includes "." and "..".
    if (!(daten.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && daten.cFileName[0] != L'.')
      namen.emplace_back(daten.cFileName);
  } while (FindNextFileW(suche, &daten));
  FindClose(suche);
  // Sorting sets the order, so files named "001", "002" run in that order, whatever order
  // FindFirstFileW returns them in.
  std::sort(namen.begin(), namen.end());
  return namen;
}

// Reads the whole file as bytes. If the file cannot be opened, the result is an empty string.
std::string lies(const std::wstring& pfad) {
  std::ifstream datei(std::filesystem::path(pfad), std::ios::binary);
  std::ostringstream inhalt;
  inhalt << datei.rdbuf();
  return inhalt.str();
}

// The system's message when the window moved to a monitor with another
// scale: the new DPI and the rectangle it suggests; then the window's frame
// and client area as they are afterwards.
void meldeDpiWechsel(HWND eltern, const nlohmann::json& wechsel) {
  // Defaults are DPI 96 and an all-zero rectangle. With fewer than four numbers, r.at throws
  // std::out_of_range.
  const int dpi = wechsel.value("dpi", 96);
  const std::vector<int> r = wechsel.value("rechteck", std::vector<int>{0, 0, 0, 0});
  RECT vorschlag{r.at(0), r.at(1), r.at(2), r.at(3)};
  // SendMessageW returns only after the host has handled the message, so the rectangles read next
  // show its reaction.
  SendMessageW(eltern, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&vorschlag));
  RECT rahmen{};
  RECT innen{};
  GetWindowRect(eltern, &rahmen);
  GetClientRect(eltern, &innen);
  protokolliere("WM_DPICHANGED", {{"rahmen", {rahmen.left, rahmen.top, rahmen.right, rahmen.bottom}},
                                  {"innen", {innen.left, innen.top, innen.right, innen.bottom}}});
}

void fuehreAus(const nlohmann::json& auftrag) {
  const Halter<Steuerelement>& s = aktuelles();
  // The keys are tried in this order and only the first present one acts: a file with both
  // "ressource" and "nachricht" only plays the request.
  if (auftrag.contains("ressource")) {
    s->webView()->spieleAnfrage(breit(auftrag["ressource"].get<std::string>()));
  } else if (auftrag.contains("nachricht")) {
    const nlohmann::json& n = auftrag["nachricht"];
    // A value that is no string is passed as its JSON text with alsJson set: {"a":1} arrives as
    // the text {"a":1}.
    s->webView()->spieleNachricht(breit(n.is_string() ? n.get<std::string>() : n.dump()),
                                  breit(auftrag.value("herkunft", std::string())), !n.is_string());
  } else if (auftrag.contains("navigation")) {
    s->webView()->spieleNavigation(auftrag["navigation"].value("gelungen", true),
                                   auftrag["navigation"].value("status", 0));
  } else if (auftrag.contains("prozessfehler")) {
    s->webView()->spieleProzessfehler(auftrag["prozessfehler"].get<int>());
  } else if (auftrag.contains("neues_fenster")) {
    s->webView()->spieleNeuesFenster(breit(auftrag["neues_fenster"].get<std::string>()));
  } else if (auftrag.contains("dpi")) {
    meldeDpiWechsel(s->eltern(), auftrag["dpi"]);
  } else if (auftrag.contains("anhalten")) {
    const nlohmann::json& halt = auftrag["anhalten"];
    protokolliere("anhalten",
                  {{"ersetzt", halteBeimErstenErsetzen(breit(halt.value("ordner", std::string())),
                                                       breit(halt.value("marke", std::string())))}});
  } else if (auftrag.value("schliessen", false)) {
    protokolliere("WM_CLOSE");
    PostMessageW(s->eltern(), WM_CLOSE, 0, 0);
  } else {
    protokolliere("unbekannter Auftrag", {{"auftrag", auftrag}});
  }
}

void CALLBACK pruefe(HWND, UINT, UINT_PTR, DWORD) {
  // No event while a handler of the host runs.
  if (inEinemHandler()) return;
  // One order per tick: what it starts (a message box, say) gets the loop first.
  const std::vector<std::wstring> namen = wartende();
  // No pending order, nothing to do this tick.
  if (namen.empty()) return;
  const std::wstring pfad = ordner() + L"\\" + namen.front();
  const std::string text = lies(pfad);
  // The file is deleted before parsing, so an unreadable order is logged once rather than retried
  // on every tick.
  DeleteFileW(pfad.c_str());
  // With exceptions turned off, bad JSON yields a discarded value instead of throwing inside the
  // timer callback.
  const nlohmann::json auftrag = nlohmann::json::parse(text, nullptr, false);
  if (auftrag.is_discarded()) {
    protokolliere("unlesbarer Auftrag", {{"text", text}});
    return;
  }
  fuehreAus(auftrag);
}

}  // namespace

void beginneAuftraege(Halter<Steuerelement> steuerelement) {
  aktuelles() = std::move(steuerelement);
  // Without a control folder no timer starts, so no orders are ever played.
  if (!steuerordner().empty()) SetTimer(nullptr, 0, abstandMs, pruefe);
}

}  // namespace kelvora::attrappe
