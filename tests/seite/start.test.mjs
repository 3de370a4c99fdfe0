// Loading the page and its start: what the first replies put on the screen.
import { test } from "node:test";
import assert from "node:assert/strict";
import { beispiel, geprueft, oeffneSeite, seitenhost, mitBrowser, webdomain } from "./buehne.mjs";

const b = mitBrowser();

test("the page loads its own files only, under its policy, with picture and font", async () => {
  const s = await oeffneSeite(b.browser, b.dateien);
  await s.page.evaluate(() => document.fonts.ready);
  assert.equal(await s.page.title(), "Kelvora Revidur – Patcher");
  assert.equal(await s.page.$eval("html", (h) => h.lang), "de");
  const fertig = await s.page.evaluate(async () => {
    const bild = new Image();
    bild.src = "hero.jpg";
    await bild.decode();
    return {
      bild: [bild.naturalWidth, bild.naturalHeight],
      schrift: document.fonts.check('700 20px "Cinzel"') && [...document.fonts].some((f) => f.status === "loaded"),
      verstoesse: window.__verstoesse,
      // Nothing but the two reply hooks is added to the global object.
      global: Object.keys(window).filter((k) => /^patcher/.test(k)).sort(),
    };
  });
  assert.deepEqual(fertig.bild, [1200, 900]);
  assert.ok(fertig.schrift, "Cinzel is loaded");
  assert.deepEqual(fertig.verstoesse, []);
  assert.deepEqual(fertig.global, ["patcherAntwort", "patcherFortschritt"]);
  for (const url of s.anfragen) assert.ok(url.startsWith(`https://${seitenhost}/`), url);
  assert.deepEqual(s.fehler, []);
  // The footer names the publisher's domain from the build.
  assert.match(await s.text("footer"), new RegExp(`Prüfsumme dieser Datei und Quelltext: ${webdomain} · Quelltext\\.`));
  await s.schliesse();
});

test("the first start after a self-update names the new version, and only that start", async () => {
  for (const [selbst, sichtbar] of [[true, true], [false, false], [undefined, false]]) {
    const s = await oeffneSeite(b.browser, b.dateien);
    await s.ok("start", beispiel.start({ version: "1.0.1", selbst_aktualisiert: selbst }));
    assert.equal(await s.sichtbar("aktualisiert"), sichtbar, String(selbst));
    if (sichtbar) {
      assert.equal(await s.text("#aktualisiert"), "Patcher auf Version 1.0.1 aktualisiert.");
      // The check that follows has its own message; the banner stays.
      await s.ok("pruefen", { pruefung: beispiel.pruefung() });
      assert.equal(await s.sichtbar("aktualisiert"), true);
    }
  }
});

test("the footer says what is true of the file for each build", async () => {
  const faelle = [
    { bau: "Linux", system: "linux", codesigniert: false,
      satz: "Unter Linux prüft das System die Herkunft dieser Datei nicht." },
    { bau: "unsigned Windows", system: "windows", codesigniert: false,
      satz: "Ohne Code-Signing-Zertifikat: Windows kann beim ersten Start warnen." },
    { bau: "signed Windows", system: "windows", codesigniert: true,
      satz: "Mit Code-Signing-Zertifikat (Authenticode) signiert." },
  ];
  for (const f of faelle) {
    const s = await oeffneSeite(b.browser, b.dateien);
    await s.ok("start", beispiel.start({ ordner: "", ordner_ok: false, system: f.system, codesigniert: f.codesigniert }));
    const fuss = await s.text("footer p");
    assert.ok(fuss.startsWith(`${f.satz} Prüfsumme dieser Datei und Quelltext: ${webdomain} · Quelltext.`),
      `${f.bau}: ${fuss}`);
    const andere = faelle.filter((g) => g.satz !== f.satz);
    for (const g of andere) assert.ok(!fuss.includes(g.satz), `${f.bau} must not say: ${g.satz}`);
  }
});

test("the start reply fills the page and a check follows by itself", async () => {
  const s = await oeffneSeite(b.browser, b.dateien);
  const { text } = await s.naechsteNachricht();
  assert.equal(text, '{"id":1,"befehl":"start","daten":{}}');
  await s.page.evaluate(() => window.patcherAntwort({ id: 1, ok: true, daten: {
    version: "1.0.0", nur_pruefen: false, ordner: "/spiele/Orvandel", ordner_ok: true, installiert: "2026.11",
    manifest_url: "", sicherung: true,
  } }));
  assert.equal(await s.text("#version"), "Version 1.0.0");
  assert.equal(await s.text("#ordner"), "/spiele/Orvandel");
  assert.equal(await s.page.$eval("#ordner", (e) => e.title), "/spiele/Orvandel");
  assert.equal(await s.text("#ordner-hinweis"), "ovgame.exe gefunden.");
  assert.equal(await s.sichtbar("nurpruefen"), false);

  const pruefen = await s.erwarte("pruefen");
  assert.equal(pruefen.id, 2);
  assert.deepEqual(await s.meldung(), { sichtbar: true, text: `Prüfe den Stand auf ${webdomain} …`, art: "info" });
  await s.antworte(pruefen, { ok: true, daten: {
    sicherung: true, installiert: "2026.11", pruefung: beispiel.pruefung(),
    hinweise: ["Hinweis: ovhost.txt wird neu angelegt."],
  } });

  assert.deepEqual(await s.tabelle(), [
    ["ovlex_us.txt", "aktuell", "500 Bytes"],
    ["ovrun_us.txt", "Update verfügbar", "2 KB"],
    ["ovhost.txt", "fehlt", "1,5 MB"],
    ["ovstr_us.txt", "aktuell", "1 MB"],
  ]);
  assert.deepEqual(await s.page.$$eval("#dateien .pille", (p) => p.map((e) => e.className)),
    ["pille aktuell", "pille update", "pille fehlt", "pille aktuell"]);
  assert.equal(await s.page.$eval("#dateien td.zahl", (e) => getComputedStyle(e).textAlign), "right");
  assert.equal(await s.text("#stand"),
    "Installiert: 2026.11 · Server: 2026.12 vom 05.03.2025, 14:07 · signiert (Hauptschlüssel)");
  assert.deepEqual(await s.meldung(), {
    sichtbar: true,
    art: "info",
    text: "Update verfügbar. „Aktualisieren“ lädt die ZIP, prüft alle Prüfsummen und ersetzt die Dateien.\n" +
      "Hinweis: ovhost.txt wird neu angelegt.",
  });
  assert.deepEqual(await s.knopfZustaende(), {
    "btn-ordner": "frei", "btn-pruefen": "frei", "btn-aktualisieren": "frei", "btn-abbrechen": "verborgen",
    "btn-rueckgaengig": "frei", "btn-spielen": "frei", "btn-patcher": "verborgen",
    "btn-patcher-spaeter": "verborgen", "patcher-update": "verborgen",
  });
  await s.nichtsMehrGesendet();
  assert.deepEqual(s.fehler, []);
  await s.schliesse();
});

test("a start without a folder asks for one and checks nothing", async () => {
  const s = await oeffneSeite(b.browser, b.dateien);
  await s.ok("start", beispiel.start({ ordner: "", ordner_ok: false, installiert: "" }));
  assert.equal(await s.text("#ordner"), "noch nicht gewählt");
  assert.equal(await s.text("#ordner-hinweis"), "Bitte den Ordner des Zan5-Clients wählen (dort liegt ovgame.exe).");
  assert.deepEqual(await s.tabelle(), [["Noch nicht geprüft."]]);
  assert.equal((await s.meldung()).sichtbar, false);
  await s.nichtsMehrGesendet();
  await s.schliesse();
});

test("a folder that is no client folder shows why, in red", async () => {
  for (const [fehler, erwartet] of [
    ["kein Orvandel-Ordner", "kein Orvandel-Ordner"],
    ["", "In diesem Ordner fehlt ovgame.exe."],
  ]) {
    const s = await oeffneSeite(b.browser, b.dateien);
    await s.ok("start", beispiel.start({ ordner: "/tmp/leer", ordner_ok: false, ordner_fehler: fehler }));
    assert.equal(await s.text("#ordner-hinweis"), erwartet);
    assert.equal(await s.page.$eval("#ordner-hinweis", (e) => getComputedStyle(e).color), "rgb(229, 123, 110)");
    await s.nichtsMehrGesendet();
    await s.schliesse();
  }
});

test("a failed start shows its bare message and leaves the buttons as the page came", async () => {
  const s = await oeffneSeite(b.browser, b.dateien);
  await s.fehlschlag("start", "Einstellungen nicht lesbar: kaputt", { signaturfehler: true });
  assert.deepEqual(await s.meldung(), { sichtbar: true, text: "Einstellungen nicht lesbar: kaputt", art: "fehler" });
  const k = await s.knopfZustaende();
  assert.equal(k["btn-pruefen"], "frei");
  assert.equal(k["btn-aktualisieren"], "gesperrt");
  assert.equal(k["btn-spielen"], "gesperrt");
  await s.schliesse();
});

test("check-only mode shows its banner and an offer without buttons", async () => {
  const s = await geprueft(b.browser, b.dateien, {
    start: { nur_pruefen: true },
    pruefen: { patcher_update: { version: "1.1.0", name: "kelvora-patcher", sha256: "cd".repeat(32), size: 1 } },
  });
  assert.equal(await s.sichtbar("nurpruefen"), true);
  assert.equal(await s.text("#nurpruefen"), "Nur-Prüfen-Modus: Der Patcher vergleicht nur und ändert nichts.");
  assert.equal(await s.text("#patcher-update-text"),
    "Neue Patcher-Version 1.1.0 verfügbar (diese Version: 1.0.0). Im Nur-Prüfen-Modus bleiben Clientdateien und " +
    "Patcher unverändert.");
  assert.equal(await s.sichtbar("patcher-update-knoepfe"), false);
  assert.equal((await s.meldung()).text,
    "Update verfügbar. Im Nur-Prüfen-Modus bleiben Clientdateien und Patcher unverändert.");
  await s.schliesse();
});

test("sizes and dates read as the player expects them", async () => {
  const faelle = [
    [0, "0 Bytes"], [500, "500 Bytes"], [1023, "1023 Bytes"], [1024, "1 KB"], [1536, "2 KB"],
    [2560, "3 KB"], [1048575, "1.024 KB"], [1048576, "1 MB"], [1572864, "1,5 MB"], [1153434, "1,1 MB"],
    [1310720, "1,3 MB"], [1310720000, "1.250 MB"],
  ];
  const s = await geprueft(b.browser, b.dateien, {
    pruefen: { pruefung: beispiel.pruefung({ dateien: faelle.map(([n], i) => ({ name: `d${i}`, zustand: "aktuell",
      soll: { name: `d${i}`, sha256: "", size: n } })) }) },
  });
  assert.deepEqual((await s.tabelle()).map((z) => z[2]), faelle.map(([, t]) => t));

  for (const [created, erwartet] of [
    ["2025-03-05T13:07:00Z", "05.03.2025, 14:07"],
    ["2025-07-01T23:30:00+02:00", "01.07.2025, 23:30"],
    ["gestern Abend", "gestern Abend"],
  ]) {
    await s.klicke("btn-pruefen");
    await s.ok("pruefen", { installiert: "", pruefung: beispiel.pruefung({ manifest: { release: "r", created },
      signatur: "" }) });
    assert.equal(await s.text("#stand"), `Installiert: unbekannt · Server: r vom ${erwartet}`);
  }
  await s.schliesse();
});
