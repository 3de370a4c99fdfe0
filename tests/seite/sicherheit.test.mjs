// Every value from the program is shown as text. The page is served here
// without its content security policy, so markup that slipped into the page
// would really run: the test sees that nothing does.
import { test } from "node:test";
import assert from "node:assert/strict";
import { beispiel, datei, oeffneSeite, mitBrowser } from "./buehne.mjs";

const b = mitBrowser();

const boese = (wo) => `<img src=x onerror="window.__ausgefuehrt=(window.__ausgefuehrt||[]).concat('${wo}')">`;

async function nichtsLief(s) {
  await s.ruhe();
  const stand = await s.page.evaluate(() => ({
    ausgefuehrt: window.__ausgefuehrt || [],
    bilder: document.querySelectorAll("img").length,
  }));
  assert.deepEqual(stand, { ausgefuehrt: [], bilder: 0 });
  assert.ok(!s.anfragen.some((u) => u.endsWith("/x")), "the page loaded an image from the program's text");
}

test("markup in program values shows literally and runs nothing", async () => {
  const s = await oeffneSeite(b.browser, b.dateien, { ohneCsp: true });
  await s.ok("start", beispiel.start({ version: boese("version"), ordner: `C:\\Spiele\\${boese("ordner")}`,
    ordner_ok: true }));
  assert.equal(await s.text("#version"), `Version ${boese("version")}`);
  assert.equal(await s.text("#ordner"), `C:\\Spiele\\${boese("ordner")}`);
  assert.equal(await s.page.$eval("#ordner", (e) => e.title), `C:\\Spiele\\${boese("ordner")}`);

  await s.ok("pruefen", {
    installiert: boese("installiert"),
    hinweise: [boese("hinweis")],
    patcher_update: { version: boese("angebot"), notes: boese("patcher-notes") },
    pruefung: beispiel.pruefung({
      manifest: { release: boese("release"), created: boese("created"), notes: boese("notes") },
      signatur: boese("signatur"),
      dateien: [datei(boese("name"), boese("zustand"), 1)],
    }),
  });
  assert.deepEqual(await s.tabelle(), [[boese("name"), boese("zustand"), "1 Bytes"]]);
  assert.equal(await s.text("#stand"), `Installiert: ${boese("installiert")} · Server: ${boese("release")} vom ` +
    `${boese("created")} · signiert (${boese("signatur")})`);
  assert.match(await s.text("#patcher-update-text"), /^Neue Patcher-Version <img src=x onerror=/);
  assert.equal(await s.text("#neuigkeiten-text"), boese("notes"));
  assert.equal(await s.text("#patcher-neuigkeiten-text"), boese("patcher-notes"));
  assert.match((await s.meldung()).text, /\n<img src=x onerror=.*'hinweis'\)">$/);
  await nichtsLief(s);

  // Progress texts, error texts and the licence text are text as well.
  await s.klicke("btn-patcher-spaeter");
  await s.klicke("btn-aktualisieren");
  const laufend = await s.erwarte("aktualisieren");
  await s.fortschritt({ text: boese("fortschritt"), geladen: 0, gesamt: 0 });
  assert.equal((await s.meldung()).text, boese("fortschritt"));
  await s.antworte(laufend, { ok: false, fehler: boese("fehler"), daten: { hinweis: boese("hinweis2"),
    ergebnis: beispiel.ergebnis({ ersetzt: [boese("ersetzt")] }) } });
  assert.equal((await s.meldung()).text,
    `${boese("fehler")}\nBereits geändert:\nErsetzt: ${boese("ersetzt")}\n${boese("hinweis2")}`);
  await s.klicke("lizenz-link");
  await s.ok("lizenz", { text: boese("lizenz") });
  assert.equal(await s.text("#lizenz-text"), boese("lizenz"));
  await s.page.click("#lizenz-schliessen");

  await s.klicke("btn-ordner");
  await s.ok("ordner_waehlen", beispiel.start({ ordner: "/x", ordner_ok: false, ordner_fehler: boese("ordner_fehler") }));
  assert.equal(await s.text("#ordner-hinweis"), boese("ordner_fehler"));
  await nichtsLief(s);
  assert.deepEqual(s.fehler, []);
});
