// The button rules: each state the replies can bring, and what a player may
// click in it. One row per state; "frei" = enabled, "gesperrt" = disabled.
import { test } from "node:test";
import assert from "node:assert/strict";
import { alleAktuell, beispiel, oeffneSeite, mitBrowser } from "./buehne.mjs";

const b = mitBrowser();

const angebot = { version: "1.1.0", name: "kelvora-patcher", sha256: "cd".repeat(32), size: 4 };

// Brings a freshly loaded page into a state through the host's replies.
async function gepruefterStand(s, { start = {}, pruefen = {} } = {}) {
  await s.ok("start", beispiel.start(start));
  await s.ok("pruefen", { sicherung: false, installiert: "2026.11", pruefung: beispiel.pruefung(), ...pruefen });
}

const faelle = [
  {
    name: "no folder chosen yet",
    bringe: (s) => s.ok("start", beispiel.start({ ordner: "", ordner_ok: false })),
    erwartet: { ordner: "frei", pruefen: "gesperrt", aktualisieren: "gesperrt", rueckgaengig: "gesperrt",
      spielen: "gesperrt" },
  },
  {
    name: "a folder without the game",
    bringe: (s) => s.ok("start", beispiel.start({ ordner: "/tmp", ordner_ok: false, ordner_fehler: "kein Orvandel-Ordner" })),
    erwartet: { ordner: "frei", pruefen: "gesperrt", aktualisieren: "gesperrt", rueckgaengig: "gesperrt",
      spielen: "gesperrt" },
  },
  {
    name: "update needed, no backups",
    bringe: (s) => gepruefterStand(s),
    erwartet: { aktualisieren: "frei", rueckgaengig: "gesperrt", spielen: "frei" },
  },
  {
    name: "all current, backups present",
    bringe: (s) => gepruefterStand(s, { pruefen: { sicherung: true, pruefung: alleAktuell() } }),
    erwartet: { aktualisieren: "gesperrt", rueckgaengig: "frei", spielen: "frei" },
  },
  {
    name: "an open patcher offer holds back the update",
    bringe: (s) => gepruefterStand(s, { pruefen: { patcher_update: angebot } }),
    erwartet: { aktualisieren: "gesperrt", karte: "sichtbar", patcher: "frei", spaeter: "frei" },
  },
  {
    name: "after „Später“ the update depends on the files alone",
    bringe: async (s) => {
      await gepruefterStand(s, { pruefen: { patcher_update: angebot } });
      await s.klicke("btn-patcher-spaeter");
    },
    erwartet: { aktualisieren: "frei", karte: "verborgen", patcher: "verborgen", spaeter: "verborgen" },
  },
  {
    name: "„Später“ also hides a later offer until the next start",
    bringe: async (s) => {
      await gepruefterStand(s, { pruefen: { patcher_update: angebot } });
      await s.klicke("btn-patcher-spaeter");
      await s.klicke("btn-pruefen");
      await s.ok("pruefen", { pruefung: beispiel.pruefung(), patcher_update: { ...angebot, version: "1.2.0" } });
    },
    erwartet: { aktualisieren: "frei", karte: "verborgen" },
  },
  {
    name: "check-only mode: no changing buttons, the offer without its buttons, play stays",
    bringe: (s) => gepruefterStand(s, { start: { nur_pruefen: true, sicherung: true },
      pruefen: { sicherung: true, patcher_update: angebot } }),
    erwartet: { aktualisieren: "verborgen", rueckgaengig: "verborgen", karte: "sichtbar", patcher: "verborgen",
      spaeter: "verborgen", spielen: "frei", pruefen: "frei" },
  },
  {
    name: "while a check runs nothing else can start",
    bringe: async (s) => {
      await gepruefterStand(s, { pruefen: { sicherung: true, patcher_update: angebot } });
      await s.klicke("btn-pruefen");
      await s.erwarte("pruefen");
    },
    erwartet: { ordner: "gesperrt", pruefen: "gesperrt", aktualisieren: "gesperrt", rueckgaengig: "gesperrt",
      spielen: "gesperrt", abbrechen: "verborgen", patcher: "gesperrt", spaeter: "gesperrt" },
  },
  {
    name: "while an update runs only „Abbrechen“ is offered",
    bringe: async (s) => {
      await gepruefterStand(s, { pruefen: { sicherung: true } });
      await s.klicke("btn-aktualisieren");
      await s.erwarte("aktualisieren");
    },
    erwartet: { ordner: "gesperrt", pruefen: "gesperrt", aktualisieren: "gesperrt", rueckgaengig: "gesperrt",
      spielen: "gesperrt", abbrechen: "frei" },
  },
  {
    name: "a failed signature check empties the table and disables the update",
    bringe: async (s) => {
      await gepruefterStand(s, { pruefen: { patcher_update: angebot } });
      await s.klicke("btn-pruefen");
      await s.fehlschlag("pruefen", "Das Manifest ist nicht gültig signiert", { signaturfehler: true });
    },
    erwartet: { aktualisieren: "gesperrt", karte: "verborgen", pruefen: "frei", spielen: "frei" },
  },
  {
    name: "a network failure leaves offer and table standing",
    bringe: async (s) => {
      await gepruefterStand(s, { pruefen: { patcher_update: angebot } });
      await s.klicke("btn-pruefen");
      await s.fehlschlag("pruefen", "Manifest nicht erreichbar");
    },
    erwartet: { aktualisieren: "gesperrt", karte: "sichtbar", patcher: "frei" },
  },
  {
    name: "an update that changed files leaves undo available",
    bringe: async (s) => {
      await gepruefterStand(s);
      await s.klicke("btn-aktualisieren");
      await s.ok("aktualisieren", { sicherung: true, installiert: "2026.12",
        bericht: { pruefung: alleAktuell(), ergebnis: beispiel.ergebnis(), geaendert: true } });
    },
    erwartet: { aktualisieren: "gesperrt", rueckgaengig: "frei", abbrechen: "verborgen", ordner: "frei" },
  },
];

const ids = {
  ordner: "btn-ordner", pruefen: "btn-pruefen", aktualisieren: "btn-aktualisieren", abbrechen: "btn-abbrechen",
  rueckgaengig: "btn-rueckgaengig", spielen: "btn-spielen", patcher: "btn-patcher", spaeter: "btn-patcher-spaeter",
  karte: "patcher-update",
};

test("the buttons follow the rules in every state", async (t) => {
  for (const fall of faelle) {
    await t.test(fall.name, async () => {
      const s = await oeffneSeite(b.browser, b.dateien);
      await fall.bringe(s);
      const ist = await s.knopfZustaende();
      const auszug = Object.fromEntries(Object.keys(fall.erwartet).map((k) => [k, ist[ids[k]]]));
      assert.deepEqual(auszug, fall.erwartet);
    });
  }
});

test("a click on a locked action while another runs does nothing at all", async () => {
  const s = await oeffneSeite(b.browser, b.dateien);
  await gepruefterStand(s);
  await s.klicke("btn-pruefen");
  const laufend = await s.erwarte("pruefen");
  // Disabled buttons ignore clicks; forcing the events shows the page's own lock.
  for (const id of ["btn-pruefen", "btn-aktualisieren", "btn-spielen", "btn-ordner"]) {
    await s.page.$eval(`#${id}`, (k) => { k.disabled = false; k.click(); });
  }
  await s.nichtsMehrGesendet();
  await s.antworte(laufend, { ok: true, daten: { pruefung: alleAktuell() } });
  assert.equal((await s.meldung()).text, "Alle Dateien sind aktuell.");
});
