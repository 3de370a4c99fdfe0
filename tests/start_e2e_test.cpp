// The built patcher executable, run as a real process: what a user or a
// script sees on the command line, byte for byte, and the exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora {
namespace {

using Args = std::vector<std::string>;

const std::string nutzung =
    "Usage of Kelvora-Patcher:\n"
    "  -konfig string\n"
    "    \tEinstellungsdatei (Vorgabe %APPDATA%\\KelvoraGermany\\patcher.json)\n"
    "  -konsole\n"
    "    \tohne Fenster in der Konsole arbeiten (Tests, Notfälle)\n"
    "  -manifest-url string\n"
    "    \tAdresse von manifest.json (https:// oder für Tests file://) (default " +
    kern::quote(kern::StandardManifestURL) +
    ")\n"
    "  -nach-selbst-update\n"
    "    \tFenster: einmal die neue Version nennen (setzt der Patcher nach seinem Selbst-Update)\n"
    "  -ordner string\n"
    "    \tOrvandel-Ordner (sonst gemerkter Ordner bzw. Ordnerdialog)\n"
    "  -pruefen\n"
    "    \tnur prüfen, keine Clientdateien ändern (Konsole: Rückgabe 0 = aktuell, 1 = Update verfügbar, 2 = "
    "Fehler)\n"
    "  -rueckgaengig\n"
    "    \tKonsole: Stand vor dem Patcher wiederherstellen\n"
    "  -selbst-update\n"
    "    \tKonsole: nur den Patcher auf die im signierten Manifest angebotene neuere Version aktualisieren\n"
    "  -spielen\n"
    "    \tKonsole: nach erfolgreicher Prüfung ovgame.exe patchme starten\n"
    "  -version\n"
    "    \tVersion ausgeben\n";

const std::string selbstUpdateAllein =
    "--selbst-update nur mit --konsole und ohne --pruefen, --rueckgaengig, --spielen (im Fenster fragt der "
    "Patcher selbst)";

struct Fall {
  Args args;
  int code;
  std::string aus;
  std::string fehler;
};

TEST(StartE2E, ConsoleAndWindowOutputAndExitCodes) {
  const std::string ungueltig = R"(invalid boolean value "vielleicht" for -konsole: parse error)";
  const Fall faelle[] = {
      {{"--version"}, 0, "Kelvora-Patcher " + std::string(kern::PatcherVersion) + "\n", ""},
      {{"-version"}, 0, "Kelvora-Patcher " + std::string(kern::PatcherVersion) + "\n", ""},
      {{"--konsole", "--version"}, 0, "Kelvora-Patcher " + std::string(kern::PatcherVersion) + "\n", ""},
      {{"--konsole", "--pruefen", "--rueckgaengig"},
       2,
       "FEHLER: --rueckgaengig und --pruefen schließen sich aus\n",
       ""},
      {{"--version", "--pruefen", "--rueckgaengig"},
       2,
       "FEHLER: --rueckgaengig und --pruefen schließen sich aus\n",
       ""},
      {{"-version=false", "--konsole", "--spielen", "--pruefen"},
       2,
       "FEHLER: --spielen und --pruefen schließen sich aus (Nur-Prüfen startet nichts)\n",
       ""},
      {{"abc", "--konsole"}, 2, "FEHLER: unerwartete Angabe \"abc\"\n", ""},
      {{"--konsole=vielleicht"}, 2, ungueltig + "\n" + nutzung + "FEHLER: " + ungueltig + "\n", ""},
      {{"--konsole", "-h"}, 2, nutzung + "FEHLER: flag: help requested\n", ""},
      {{"--konsole", "--help"}, 2, nutzung + "FEHLER: flag: help requested\n", ""},
      {{"--konsole", "--konfig"},
       2,
       "flag needs an argument: -konfig\n" + nutzung + "FEHLER: flag needs an argument: -konfig\n",
       ""},
      // Window runs: the parser's own output is dropped, only the error text is shown.
      {{"--selbst-update"}, 2, "", selbstUpdateAllein + "\n"},
      {{"--", "--konsole"}, 2, "", "unerwartete Angabe \"--konsole\"\n"},
      {{"--konsole=false", "--pruefen", "--rueckgaengig"},
       2,
       "",
       "--rueckgaengig und --pruefen schließen sich aus\n"},
      {{"--unbekannt"}, 2, "", "flag provided but not defined: -unbekannt\n"},
      {{"-h"}, 2, "", "flag: help requested\n"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::PrintToString(f.args));
    // Without a display a window run's message box falls back to standard error.
    std::vector<std::string> args = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", KELVORA_PATCHER_EXE};
    args.insert(args.end(), f.args.begin(), f.args.end());
    const test::Lauf lauf = test::fuehreAus("/usr/bin/env", args);
    EXPECT_EQ(lauf.code, f.code);
    EXPECT_EQ(lauf.aus, f.aus);
    EXPECT_EQ(lauf.fehler, f.fehler);
  }
}

// The console run is built in: without a folder it says what is missing. A
// window run without a display cannot open its window: it says so and ends
// with exit code 2, never claiming a success.
TEST(StartE2E, ConsoleRunsAndTheWindowNeedsADisplay) {
  const test::TempOrdner tmp;
  const std::string konfig = (tmp / "patcher.json").string();
  // Without a display there is no folder dialog to ask.
  const test::Lauf konsole = test::fuehreAus(
      "/usr/bin/env",
      {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", KELVORA_PATCHER_EXE, "--konsole", "--konfig", konfig});
  EXPECT_EQ(konsole.code, 2);
  EXPECT_EQ(konsole.aus, "Kelvora-Patcher " + std::string(kern::PatcherVersion) +
                             " – deutsche Clientdateien für Kelvora Revidur\n"
                             "FEHLER: kein Orvandel-Ordner bekannt; bitte mit --ordner angeben\n");

  const test::Lauf fenster = test::fuehreAus(
      "/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", KELVORA_PATCHER_EXE, "--konfig", konfig});
  EXPECT_EQ(fenster.code, 2);
  EXPECT_NE(fenster.fehler.find("Das Patcher-Fenster kann nicht geöffnet werden"), std::string::npos)
      << fenster.fehler;
}

// The self-update probes a new copy with --version; no settings folder, no
// HOME, no variable at all may stand in the way of the answer.
TEST(StartE2E, VersionNeedsNoEnvironment) {
  const test::Lauf lauf = test::fuehreAus("/usr/bin/env", {"-i", KELVORA_PATCHER_EXE, "--version"});
  EXPECT_EQ(lauf.code, 0) << lauf.aus << lauf.fehler;
  EXPECT_EQ(lauf.aus, "Kelvora-Patcher " + std::string(kern::PatcherVersion) + "\n");
  EXPECT_EQ(lauf.fehler, "");
}

}  // namespace
}  // namespace kelvora
