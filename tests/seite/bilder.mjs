// Screenshots of what a player sees, for looking at the page and for the
// README: node tests/seite/bilder.mjs <folder> (with the same environment as
// the page tests; see tests/CMakeLists.txt).
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { alleAktuell, beispiel, datei, ladeDateien, oeffneSeite, starteBrowser } from "./buehne.mjs";

const ziel = process.argv[2] || "seite-bilder";
mkdirSync(ziel, { recursive: true });
const dateien = ladeDateien();
const browser = await starteBrowser();
const hoehe = 990 - 40;

async function bild(name, s) {
  await s.page.evaluate(() => document.fonts.ready);
  await s.ruhe();
  await s.page.screenshot({ path: join(ziel, `${name}.png`), fullPage: false });
}

try {
  // Empty start: no folder chosen yet.
  let s = await oeffneSeite(browser, dateien, { hoehe });
  await s.ok("start", beispiel.start({ ordner: "", ordner_ok: false, installiert: "" }));
  await bild("leer", s);

  // An outdated folder, with a patcher offer.
  s = await oeffneSeite(browser, dateien, { hoehe });
  await s.ok("start", beispiel.start({ ordner: "C:\\Spiele\\Orvandel Zan5", sicherung: true }));
  await s.ok("pruefen", {
    sicherung: true,
    installiert: "2026.11",
    pruefung: beispiel.pruefung(),
    hinweise: ["Hinweis: ovhost.txt fehlt im Ordner und wird neu angelegt."],
  });
  await bild("veraltet", s);

  // The same folder with an offer of a newer patcher.
  s = await oeffneSeite(browser, dateien, { hoehe });
  await s.ok("start", beispiel.start({ ordner: "C:\\Spiele\\Orvandel Zan5" }));
  await s.ok("pruefen", {
    installiert: "2026.11",
    pruefung: beispiel.pruefung(),
    patcher_update: { version: "1.1.0", name: "Kelvora-Patcher-1.1.0.exe", sha256: "cd".repeat(32), size: 5 },
  });
  await bild("angebot", s);

  // A download in progress.
  s = await oeffneSeite(browser, dateien, { hoehe });
  await s.ok("start", beispiel.start({ ordner: "C:\\Spiele\\Orvandel Zan5" }));
  await s.ok("pruefen", { installiert: "2026.11", pruefung: beispiel.pruefung() });
  await s.klicke("btn-aktualisieren");
  await s.erwarte("aktualisieren");
  await s.fortschritt({ text: "Lade Release-Paket kelvora-2026.12.zip …", geladen: 0, gesamt: 0 });
  await s.fortschritt({ geladen: 2936013, gesamt: 4718592 });
  await s.page.waitForTimeout(500);
  await bild("download", s);

  // An error: the signature did not verify.
  s = await oeffneSeite(browser, dateien, { hoehe });
  await s.ok("start", beispiel.start({ ordner: "C:\\Spiele\\Orvandel Zan5", sicherung: true }));
  await s.ok("pruefen", { sicherung: true, installiert: "2026.11", pruefung: alleAktuell() });
  await s.klicke("btn-pruefen");
  await s.fehlschlag("pruefen", "Das Manifest ist nicht gültig signiert", { signaturfehler: true });
  await bild("fehler", s);

  // The update done.
  s = await oeffneSeite(browser, dateien, { hoehe });
  await s.ok("start", beispiel.start({ ordner: "C:\\Spiele\\Orvandel Zan5" }));
  await s.ok("pruefen", { installiert: "2026.11", pruefung: beispiel.pruefung() });
  await s.klicke("btn-aktualisieren");
  await s.ok("aktualisieren", {
    sicherung: true,
    installiert: "2026.12",
    bericht: {
      pruefung: beispiel.pruefung({
        update_noetig: false,
        dateien: ["ovlex_us.txt", "ovrun_us.txt", "ovhost.txt", "ovstr_us.txt"].map((n, i) =>
          datei(n, "aktuell", [500, 1536, 1572864, 1048576][i]),
        ),
      }),
      ergebnis: beispiel.ergebnis({ ersetzt: ["ovrun_us.txt"], neu_angelegt: ["ovhost.txt"], gesichert: ["ovrun_us.txt"] }),
      geaendert: true,
    },
  });
  await bild("fertig", s);

  // The licence dialog.
  s = await oeffneSeite(browser, dateien, { hoehe });
  await s.ok("start", beispiel.start({ ordner: "C:\\Spiele\\Orvandel Zan5" }));
  await s.ok("pruefen", { installiert: "2026.12", pruefung: alleAktuell() });
  await s.klicke("lizenz-link");
  await s.ok("lizenz", { text: dateien.get("fonts/OFL.txt").inhalt.toString("utf8") });
  await bild("lizenz", s);
} finally {
  await browser.close();
}
