// The stage for the page tests: Debian's chromium, headless, loads the page
// files as the program embeds them (written out by the seitendateien tool)
// under the page's own origin with the window's headers, and plays the host:
// a fake window.chrome.webview records what the page posts, and the tests
// answer through window.patcherAntwort and window.patcherFortschritt as the
// window would.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

export const seitenhost = process.env.KELVORA_SEITENHOST || "patcher.kelvora.localhost";
export const webdomain = process.env.KELVORA_WEBDOMAIN || "kelvora.example";
const ursprung = `https://${seitenhost}`;

const csp = "default-src 'self'; connect-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

function benoetigt(name) {
  const wert = process.env[name];
  if (!wert) throw new Error(`${name} is not set; run the page tests through ctest (scripts/test)`);
  return wert;
}

// Writes the embedded files out once per test file and reads them back.
export function ladeDateien() {
  const ordner = mkdtempSync(join(tmpdir(), "kelvora-seite-"));
  try {
    execFileSync(benoetigt("KELVORA_SEITENDATEIEN"), [ordner], { stdio: "inherit" });
    const dateien = new Map();
    for (const zeile of readFileSync(join(ordner, "typen.txt"), "utf8").split("\n")) {
      if (!zeile) continue;
      const [pfad, typ] = zeile.split("\t");
      dateien.set(pfad, { typ, inhalt: readFileSync(join(ordner, "dateien", pfad)) });
    }
    return dateien;
  } finally {
    rmSync(ordner, { recursive: true, force: true });
  }
}

export async function starteBrowser() {
  return chromium.launch({
    executablePath: benoetigt("KELVORA_CHROMIUM"),
    args: ["--no-sandbox", "--disable-gpu", "--font-render-hinting=none"],
  });
}

// A browser and the page files for the tests of one file: started before
// them, closed after them.
export function mitBrowser() {
  const b = {};
  before(async () => {
    b.dateien = ladeDateien();
    b.browser = await starteBrowser();
  });
  after(async () => b.browser?.close());
  return b;
}

// One page as the window shows it, loaded afresh. A browser keeps one tab for
// all its tests, since a new tab costs seconds and a new load gives the page
// the same fresh start as a new window. `ohneCsp` serves without the policy, so
// a test can show that the page itself runs no markup from the program.
const tabs = new WeakMap();

async function tab(browser) {
  if (tabs.has(browser)) return tabs.get(browser);
  const kontext = await browser.newContext({ locale: "de-DE", timezoneId: "Europe/Berlin", reducedMotion: "reduce" });
  const t = { kontext, ohneCsp: false, anfragen: [], fehler: [] };
  await kontext.route("**/*", (route) => {
    const url = new URL(route.request().url());
    t.anfragen.push(route.request().url());
    if (url.origin !== ursprung) return route.fulfill({ status: 403, body: "Nicht erlaubt." });
    const pfad = decodeURIComponent(url.pathname).replace(/^\//, "") || "index.html";
    const datei = dateien(browser).get(pfad);
    if (!datei) return route.fulfill({ status: 404, contentType: "text/plain; charset=utf-8", body: "Nicht gefunden." });
    const kopf = { "Content-Type": datei.typ, "Cache-Control": "no-store", "X-Content-Type-Options": "nosniff" };
    if (!t.ohneCsp) kopf["Content-Security-Policy"] = csp;
    return route.fulfill({ status: 200, headers: kopf, body: datei.inhalt });
  });
  await kontext.addInitScript(() => {
    window.__gesendet = [];
    window.__verstoesse = [];
    window.chrome = window.chrome || {};
    window.chrome.webview = { postMessage: (text) => window.__gesendet.push(text) };
    document.addEventListener("securitypolicyviolation", (v) => window.__verstoesse.push(v.violatedDirective));
  });
  t.page = await kontext.newPage();
  t.page.on("pageerror", (err) => t.fehler.push(String(err)));
  t.page.on("console", (m) => {
    if (m.type() === "error") t.fehler.push(m.text());
  });
  tabs.set(browser, t);
  return t;
}

const dateienJeBrowser = new WeakMap();
const dateien = (browser) => dateienJeBrowser.get(browser);

export async function oeffneSeite(browser, seitenDateien, { breite = 884, hoehe = 950, ohneCsp = false } = {}) {
  dateienJeBrowser.set(browser, seitenDateien);
  const t = await tab(browser);
  t.ohneCsp = ohneCsp;
  t.anfragen = [];
  t.fehler = [];
  await t.page.setViewportSize({ width: breite, height: hoehe });
  await t.page.goto(`${ursprung}/index.html`);
  return new Seite(t.page, t);
}

export class Seite {
  constructor(page, tab) {
    this.page = page;
    this.tab = tab;
    this.gelesen = 0;
  }

  get anfragen() {
    return this.tab.anfragen;
  }

  get fehler() {
    return this.tab.fehler;
  }

  // The tab stays for the next test, which loads the page afresh.
  async schliesse() {}

  // The next message the page posted, as text and parsed; waits for it.
  async naechsteNachricht() {
    const n = this.gelesen;
    await this.page.waitForFunction((n) => window.__gesendet.length > n, n);
    const text = await this.page.evaluate((n) => window.__gesendet[n], n);
    this.gelesen++;
    return { text, nachricht: JSON.parse(text) };
  }

  // Expects `befehl` as the next message and returns it.
  async erwarte(befehl) {
    const { nachricht } = await this.naechsteNachricht();
    assert.equal(nachricht.befehl, befehl, `expected the page to send "${befehl}"`);
    return nachricht;
  }

  // No message beyond those read so far (after the page has settled).
  async nichtsMehrGesendet() {
    await this.ruhe();
    const alle = await this.page.evaluate(() => window.__gesendet.slice());
    assert.deepEqual(alle.slice(this.gelesen), [], "the page sent more than expected");
  }

  async antworte(nachricht, antwort) {
    await this.page.evaluate((a) => window.patcherAntwort(a), { id: nachricht.id, ...antwort });
    await this.ruhe();
  }

  // Waits for `befehl` and answers it successfully with `daten`.
  async ok(befehl, daten = {}) {
    const n = await this.erwarte(befehl);
    await this.antworte(n, { ok: true, daten });
    return n;
  }

  async fehlschlag(befehl, fehler, daten) {
    const n = await this.erwarte(befehl);
    const antwort = { ok: false, fehler };
    if (daten !== undefined) antwort.daten = daten;
    await this.antworte(n, antwort);
    return n;
  }

  async fortschritt(f) {
    await this.page.evaluate((f) => window.patcherFortschritt(f), f);
    await this.ruhe();
  }

  // Lets pending promise callbacks and one frame run.
  async ruhe() {
    await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  }

  async klicke(id) {
    await this.page.click(`#${id}`);
    await this.ruhe();
  }

  async text(selektor) {
    return this.page.$eval(selektor, (e) => e.textContent);
  }

  async sichtbar(id) {
    return this.page.$eval(`#${id}`, (e) => e.checkVisibility());
  }

  // What a player sees of the buttons: hidden, disabled or enabled.
  async knopfZustaende() {
    return this.page.evaluate(() => {
      const zustand = {};
      for (const id of [
        "btn-ordner", "btn-pruefen", "btn-aktualisieren", "btn-abbrechen", "btn-rueckgaengig", "btn-spielen",
        "btn-patcher", "btn-patcher-spaeter",
      ]) {
        const k = document.getElementById(id);
        zustand[id] = !k.checkVisibility() ? "verborgen" : k.disabled ? "gesperrt" : "frei";
      }
      zustand["patcher-update"] = document.getElementById("patcher-update").checkVisibility() ? "sichtbar" : "verborgen";
      return zustand;
    });
  }

  async meldung() {
    return this.page.$eval("#meldung", (e) => ({
      sichtbar: e.checkVisibility(),
      text: e.textContent,
      art: [...e.classList].filter((k) => k !== "meldung").join(" "),
    }));
  }

  async tabelle() {
    return this.page.$$eval("#dateien tr", (zeilen) => zeilen.map((z) => [...z.cells].map((c) => c.textContent)));
  }
}

// Sample replies in the shapes the program sends.
export const beispiel = {
  start: (mehr = {}) => ({
    version: "1.0.0",
    nur_pruefen: false,
    ordner: "/spiele/Orvandel",
    ordner_ok: true,
    installiert: "2026.11",
    manifest_url: "",
    sicherung: false,
    ...mehr,
  }),
  pruefung: (mehr = {}) => ({
    manifest: {
      schema: 1,
      release: "2026.12",
      created: "2025-03-05T13:07:00Z",
      client: "zan5",
      min_patcher: "1.0.0",
    },
    dateien: [
      datei("ovlex_us.txt", "aktuell", 500),
      datei("ovrun_us.txt", "Update verfügbar", 1536),
      datei("ovhost.txt", "fehlt", 1572864),
      datei("ovstr_us.txt", "aktuell", 1048576),
    ],
    update_noetig: true,
    signatur: "Hauptschlüssel",
    ...mehr,
  }),
  ergebnis: (mehr = {}) => ({
    ersetzt: null,
    neu_angelegt: null,
    gesichert: null,
    wiederhergestellt: null,
    entfernt: null,
    ...mehr,
  }),
};

export function datei(name, zustand, size) {
  return { name, zustand, lokal_size: 0, soll: { name, sha256: "ab".repeat(32), size } };
}

export const alleAktuell = () =>
  beispiel.pruefung({
    update_noetig: false,
    dateien: ["ovlex_us.txt", "ovrun_us.txt", "ovhost.txt", "ovstr_us.txt"].map((n) => datei(n, "aktuell", 2048)),
  });

// The page after a start with a usable folder and its first check answered.
export async function geprueft(browser, dateien, { start = {}, pruefen = {} } = {}, optionen) {
  const s = await oeffneSeite(browser, dateien, optionen);
  await s.ok("start", beispiel.start(start));
  await s.ok("pruefen", { sicherung: false, installiert: "2026.11", pruefung: beispiel.pruefung(), ...pruefen });
  return s;
}
