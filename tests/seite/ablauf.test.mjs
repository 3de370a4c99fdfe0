// The operations as a player runs them: update with progress and cancel,
// undo, the patcher offer, the folder dialog, errors, links and the licence.
import { test } from "node:test";
import assert from "node:assert/strict";
import { alleAktuell, beispiel, geprueft, oeffneSeite, mitBrowser } from "./buehne.mjs";

const b = mitBrowser();

const fortschrittsBalken = (s) =>
  s.page.evaluate(() => ({
    sichtbar: document.getElementById("fortschritt").checkVisibility(),
    breite: document.getElementById("balken").style.width,
    text: document.getElementById("fortschritt-text").textContent,
  }));

test("an update shows its progress, then its result, and the bar goes away", async () => {
  const s = await geprueft(b.browser, b.dateien);
  await s.klicke("btn-aktualisieren");
  const laufend = await s.erwarte("aktualisieren");
  assert.deepEqual(laufend.daten, {});
  assert.deepEqual(await s.meldung(), { sichtbar: true, text: "Lade die Clientdateien …", art: "info" });
  assert.equal((await fortschrittsBalken(s)).sichtbar, false);

  // A message without a total changes the message only.
  await s.fortschritt({ text: "Lade kelvora-2026.12.zip …", geladen: 0, gesamt: 0 });
  assert.equal((await s.meldung()).text, "Lade kelvora-2026.12.zip …");
  assert.equal((await fortschrittsBalken(s)).sichtbar, false);
  await s.fortschritt({ geladen: 5 });
  assert.equal((await fortschrittsBalken(s)).sichtbar, false);

  const schritte = [
    [{ geladen: 0, gesamt: 3145728 }, "0%", "0 Bytes von 3 MB (0 %)"],
    [{ geladen: 1, gesamt: 200 }, "1%", "1 Bytes von 200 Bytes (1 %)"], // halves round upwards
    [{ geladen: 1536, gesamt: 3145728 }, "0%", "2 KB von 3 MB (0 %)"],
    [{ geladen: 1572864, gesamt: 3145728 }, "50%", "1,5 MB von 3 MB (50 %)"],
    [{ geladen: 4000000, gesamt: 3145728 }, "100%", "3,8 MB von 3 MB (100 %)"],
    [{ geladen: 3145728, gesamt: 3145728 }, "100%", "3 MB von 3 MB (100 %)"],
    // Rate and time left, once the program can tell them; none left at the end.
    [{ geladen: 3355443, gesamt: 12319511, rate: 1468006, rest: 7 }, "27%",
      "3,2 MB von 11,7 MB (27 %) · 1,4 MB/s · noch 0:07"],
    [{ geladen: 3355443, gesamt: 12319511, rate: 40960, rest: 65 }, "27%",
      "3,2 MB von 11,7 MB (27 %) · 40 KB/s · noch 1:05"],
    [{ geladen: 3355443, gesamt: 12319511, rate: 0 }, "27%", "3,2 MB von 11,7 MB (27 %) · 0 Bytes/s"],
    [{ geladen: 12, gesamt: 12319511, rate: 3, rest: 4106500 }, "0%",
      "12 Bytes von 11,7 MB (0 %) · 3 Bytes/s · noch 1140:41:40"],
    [{ geladen: 12319511, gesamt: 12319511, rate: 1468006, rest: 0 }, "100%",
      "11,7 MB von 11,7 MB (100 %) · 1,4 MB/s"],
  ];
  for (const [f, breite, text] of schritte) {
    await s.fortschritt(f);
    assert.deepEqual(await fortschrittsBalken(s), { sichtbar: true, breite, text }, JSON.stringify(f));
  }
  // Messages during the download leave the bar standing.
  await s.fortschritt({ text: "Prüfe die Dateien …", geladen: 0, gesamt: 0 });
  assert.equal((await fortschrittsBalken(s)).sichtbar, true);

  await s.antworte(laufend, { ok: true, daten: {
    sicherung: true, installiert: "2026.12", hinweise: ["Hinweis: eins"], hinweis: "Der installierte Stand konnte nicht gemerkt werden: voll",
    bericht: { pruefung: alleAktuell(), geaendert: true,
      ergebnis: beispiel.ergebnis({ ersetzt: ["ovrun_us.txt", "ovlex_us.txt"], neu_angelegt: ["ovhost.txt"],
        gesichert: ["ovrun_us.txt", "ovlex_us.txt"] }) },
  } });
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "ok", text: [
    "Fertig: Stand 2026.12 installiert.",
    "Ersetzt: ovrun_us.txt, ovlex_us.txt",
    "Neu angelegt: ovhost.txt",
    "Original gesichert: ovrun_us.txt.vor-kelvora.bak, ovlex_us.txt.vor-kelvora.bak",
    "Hinweis: eins",
    "Der installierte Stand konnte nicht gemerkt werden: voll",
  ].join("\n") });
  assert.equal((await fortschrittsBalken(s)).sichtbar, false);
  assert.equal((await s.tabelle())[1][1], "aktuell");
  assert.match(await s.text("#stand"), /^Installiert: 2026\.12 · /);
  // The message box keeps its line breaks on screen.
  assert.equal(await s.page.$eval("#meldung", (e) => getComputedStyle(e).whiteSpace), "pre-wrap");
  await s.nichtsMehrGesendet();
});

test("an update with nothing to do says so", async () => {
  const s = await geprueft(b.browser, b.dateien);
  await s.klicke("btn-aktualisieren");
  await s.ok("aktualisieren", { sicherung: false, installiert: "2026.12",
    bericht: { pruefung: alleAktuell(), geaendert: false, ergebnis: beispiel.ergebnis() } });
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "ok", text: "Alle Dateien sind aktuell." });
});

test("cancelling: refused once replacing began, and replies may come in any order", async () => {
  const s = await geprueft(b.browser, b.dateien);
  await s.klicke("btn-aktualisieren");
  const laufend = await s.erwarte("aktualisieren");
  await s.klicke("btn-abbrechen");
  const abbruch = await s.erwarte("abbrechen");
  await s.antworte(abbruch, { ok: true, daten: { abgebrochen: false } });
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "info",
    text: "Die Dateien werden gerade ersetzt; das lässt sich nicht mehr abbrechen." });
  // A reply to an id that is unknown or already answered is dropped.
  await s.antworte(abbruch, { ok: false, fehler: "doppelt" });
  await s.page.evaluate(() => window.patcherAntwort({ id: 999, ok: false, fehler: "fremd" }));
  assert.equal((await s.meldung()).text, "Die Dateien werden gerade ersetzt; das lässt sich nicht mehr abbrechen.");
  assert.equal((await s.knopfZustaende())["btn-abbrechen"], "frei");

  await s.antworte(laufend, { ok: true, daten: { sicherung: true, installiert: "2026.12",
    bericht: { pruefung: alleAktuell(), geaendert: true, ergebnis: beispiel.ergebnis({ ersetzt: ["ovrun_us.txt"] }) } } });
  assert.equal((await s.meldung()).text, "Fertig: Stand 2026.12 installiert.\nErsetzt: ovrun_us.txt");
  assert.equal((await s.knopfZustaende())["btn-abbrechen"], "verborgen");
});

test("an accepted cancel ends the update with its error and nothing else", async () => {
  const s = await geprueft(b.browser, b.dateien);
  await s.klicke("btn-aktualisieren");
  const laufend = await s.erwarte("aktualisieren");
  await s.fortschritt({ geladen: 10, gesamt: 100 });
  await s.klicke("btn-abbrechen");
  await s.ok("abbrechen", { abgebrochen: true });
  assert.equal((await s.meldung()).text, "Lade die Clientdateien …");
  await s.antworte(laufend, { ok: false, fehler: "abgebrochen", daten: { sicherung: false } });
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "fehler", text: "abgebrochen" });
  assert.equal((await fortschrittsBalken(s)).sichtbar, false);
  assert.equal((await s.knopfZustaende())["btn-aktualisieren"], "frei");
});

test("error texts: what was already changed, notes, and an empty error", async () => {
  const faelle = [
    {
      fehler: "ovhost.txt konnte nicht ersetzt werden",
      daten: { sicherung: true, bericht: { pruefung: null, geaendert: false,
        ergebnis: beispiel.ergebnis({ ersetzt: ["ovrun_us.txt"], gesichert: ["ovrun_us.txt"] }) } },
      text: "ovhost.txt konnte nicht ersetzt werden\nBereits geändert:\nErsetzt: ovrun_us.txt\n" +
        "Original gesichert: ovrun_us.txt.vor-kelvora.bak",
      rueckgaengig: "frei",
    },
    {
      fehler: "Das Manifest ist nicht gültig signiert",
      daten: { sicherung: false, signaturfehler: true },
      text: "Sicherheitsprüfung des Manifests fehlgeschlagen.\nDas Manifest ist nicht gültig signiert",
      rueckgaengig: "gesperrt",
    },
    { fehler: "", daten: undefined, text: "Unbekannter Fehler", rueckgaengig: "gesperrt" },
    { fehler: "", daten: { hinweis: "Die Einstellungen konnten nicht aktualisiert werden: x" },
      text: "Unbekannter Fehler\nDie Einstellungen konnten nicht aktualisiert werden: x", rueckgaengig: "gesperrt" },
  ];
  for (const f of faelle) {
    const s = await geprueft(b.browser, b.dateien);
    await s.klicke("btn-aktualisieren");
    await s.fehlschlag("aktualisieren", f.fehler, f.daten);
    assert.deepEqual(await s.meldung(), { sichtbar: true, art: "fehler", text: f.text });
    assert.equal((await s.knopfZustaende())["btn-rueckgaengig"], f.rueckgaengig, f.text);
  }
});

test("undo: the result, then the silent check's message replaces it", async () => {
  const s = await geprueft(b.browser, b.dateien, { pruefen: { sicherung: true, pruefung: alleAktuell() } });
  await s.klicke("btn-rueckgaengig");
  await s.ok("rueckgaengig", { sicherung: false,
    ergebnis: beispiel.ergebnis({ wiederhergestellt: ["ovrun_us.txt"], entfernt: ["ovhost.txt"] }),
    hinweis: "Die Einstellungen konnten nicht aktualisiert werden: voll" });
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "ok", text: [
    "Stand vor dem Patcher wiederhergestellt.",
    "Wiederhergestellt: ovrun_us.txt",
    "Entfernt (fehlte vor dem Patcher): ovhost.txt",
    "Die Einstellungen konnten nicht aktualisiert werden: voll",
  ].join("\n") });
  // The silent check says nothing until its reply.
  await s.ok("pruefen", { sicherung: false, installiert: "", pruefung: beispiel.pruefung() });
  assert.equal((await s.meldung()).text.split("\n")[0], "Update verfügbar. „Aktualisieren“ lädt die ZIP, prüft alle Prüfsummen und ersetzt die Dateien.");
  assert.equal((await s.knopfZustaende())["btn-rueckgaengig"], "gesperrt");

  // Nothing to undo; a failing silent check leaves the undo message standing.
  await s.page.$eval("#btn-rueckgaengig", (k) => { k.disabled = false; });
  await s.klicke("btn-rueckgaengig");
  await s.ok("rueckgaengig", { sicherung: false, ergebnis: beispiel.ergebnis() });
  assert.equal((await s.meldung()).text, "Nichts rückgängig zu machen.");
  await s.fehlschlag("pruefen", "Manifest nicht erreichbar");
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "ok", text: "Nichts rückgängig zu machen." });
});

test("the patcher offer: update the patcher, and the offer rules on replies", async () => {
  const angebot = { version: "1.1.0", name: "kelvora-patcher", sha256: "cd".repeat(32), size: 4 };
  const s = await geprueft(b.browser, b.dateien, { pruefen: { patcher_update: angebot } });
  assert.equal(await s.text("#patcher-update-text"),
    "Neue Patcher-Version 1.1.0 – jetzt aktualisieren? Der Patcher lädt die neue Version von kelvora.example, prüft " +
    "sie gegen das signierte Manifest, ersetzt sich selbst und startet neu (diese Version: 1.0.0). Mit „Später“ " +
    "werden die Clientdateien wie bisher aktualisiert.");
  await s.klicke("btn-patcher");
  const laufend = await s.erwarte("patcher_aktualisieren");
  assert.equal((await s.meldung()).text, "Lade Patcher 1.1.0 …");
  assert.equal((await s.knopfZustaende())["btn-abbrechen"], "frei");
  // The download's bar stands in the offer the player clicked.
  await s.fortschritt({ geladen: 1048576, gesamt: 4194304, rate: 524288, rest: 6 });
  const platz = () => s.page.evaluate(() => document.getElementById("fortschritt").closest("section").id);
  assert.equal(await platz(), "patcher-update");
  assert.equal(await s.text("#fortschritt-text"), "1 MB von 4 MB (25 %) · 512 KB/s · noch 0:06");
  await s.antworte(laufend, { ok: true, daten: { patcher: { version: "1.1.0", neugestartet: true } } });
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "ok",
    text: "Patcher auf Version 1.1.0 aktualisiert; die neue Version startet." });
  // Afterwards it is back below the files for the next download.
  assert.equal(await s.page.evaluate(() => document.getElementById("fortschritt").closest("section").id), "");
  assert.equal(await s.page.evaluate(() => document.getElementById("fortschritt").nextElementSibling.id), "meldung");

  // "kein_patcher_update" clears the offer; a failure carrying an offer sets it.
  await s.klicke("btn-patcher");
  await s.fehlschlag("patcher_aktualisieren", "das Manifest bietet keine neuere Patcher-Version an",
    { kein_patcher_update: true });
  assert.equal((await s.knopfZustaende())["patcher-update"], "verborgen");
  await s.klicke("btn-pruefen");
  await s.fehlschlag("pruefen", "patcher zu alt", { patcher_update: { ...angebot, version: "2.0.0" } });
  assert.equal((await s.knopfZustaende())["patcher-update"], "sichtbar");
  assert.match(await s.text("#patcher-update-text"), /^Neue Patcher-Version 2\.0\.0 – /);
  // This version is too old for the manifest: "Später" updates nothing.
  assert.match(await s.text("#patcher-update-text"),
    / Mit „Später“ bleiben die Clientdateien unverändert: diese Version kann sie nicht mehr aktualisieren\.$/);
  // A failure without an offer, a network error say, leaves offer and text standing.
  await s.klicke("btn-pruefen");
  await s.fehlschlag("pruefen", "Manifest nicht erreichbar");
  assert.match(await s.text("#patcher-update-text"), /nicht mehr aktualisieren\.$/);
  // A successful check without an offer clears it.
  await s.klicke("btn-pruefen");
  await s.ok("pruefen", { pruefung: beispiel.pruefung() });
  assert.equal((await s.knopfZustaende())["patcher-update"], "verborgen");
});

test("what is new: a release's notes below its files while it is to be installed, a patcher's in its offer", async () => {
  const notes = "Neue Inselnamen.\n\nTippfehler in „Almerund“ behoben.";
  const neuigkeiten = (s, id) => s.page.evaluate((id) => {
    const k = document.getElementById(id);
    return { sichtbar: k.checkVisibility(), titel: k.querySelector(".neuigkeiten-titel").textContent,
      text: k.querySelector(".neuigkeiten-text").textContent,
      umbruch: getComputedStyle(k.querySelector(".neuigkeiten-text")).whiteSpace };
  }, id);
  const angebot = { version: "1.1.0", name: "x", sha256: "cd".repeat(32), size: 4, notes: "Zeigt die Restzeit." };
  const s = await geprueft(b.browser, b.dateien, { pruefen: {
    patcher_update: angebot,
    pruefung: beispiel.pruefung({ manifest: { ...beispiel.pruefung().manifest, notes } }),
  } });
  assert.deepEqual(await neuigkeiten(s, "neuigkeiten"),
    { sichtbar: true, titel: "Neu in 2026.12:", text: notes, umbruch: "pre-wrap" });
  assert.deepEqual(await neuigkeiten(s, "patcher-neuigkeiten"),
    { sichtbar: true, titel: "Neu in Version 1.1.0:", text: "Zeigt die Restzeit.", umbruch: "pre-wrap" });

  // An offer without notes, a release already installed, a release without
  // notes, a failed check: nothing is shown.
  const faelle = [
    { was: "installed", pruefung: beispiel.pruefung({ update_noetig: false,
      manifest: { ...beispiel.pruefung().manifest, notes } }), angebot: { ...angebot, notes: "" } },
    { was: "no notes", pruefung: beispiel.pruefung(), angebot: { ...angebot, notes: undefined } },
  ];
  for (const f of faelle) {
    await s.klicke("btn-pruefen");
    await s.ok("pruefen", { pruefung: f.pruefung, patcher_update: f.angebot });
    assert.equal((await neuigkeiten(s, "neuigkeiten")).sichtbar, false, f.was);
    assert.equal((await neuigkeiten(s, "patcher-neuigkeiten")).sichtbar, false, f.was);
  }
  await s.klicke("btn-pruefen");
  await s.ok("pruefen", { pruefung: beispiel.pruefung({ manifest: { ...beispiel.pruefung().manifest, notes } }) });
  assert.equal((await neuigkeiten(s, "neuigkeiten")).sichtbar, true);
  await s.klicke("btn-pruefen");
  await s.fehlschlag("pruefen", "Das Manifest ist nicht gültig signiert", { signaturfehler: true });
  assert.equal((await neuigkeiten(s, "neuigkeiten")).sichtbar, false);
});

test("choosing a folder: cancelled changes nothing, a bad one empties the table, a good one is checked", async () => {
  const s = await geprueft(b.browser, b.dateien);
  const vorher = { tabelle: await s.tabelle(), meldung: await s.meldung(), ordner: await s.text("#ordner") };
  await s.klicke("btn-ordner");
  await s.ok("ordner_waehlen", { abgebrochen: true });
  assert.deepEqual({ tabelle: await s.tabelle(), meldung: await s.meldung(), ordner: await s.text("#ordner") }, vorher);
  await s.nichtsMehrGesendet();

  await s.klicke("btn-ordner");
  await s.ok("ordner_waehlen", beispiel.start({ ordner: "/home/spieler/Downloads", ordner_ok: false,
    ordner_fehler: "kein Orvandel-Ordner", installiert: "" }));
  assert.equal(await s.text("#ordner"), "/home/spieler/Downloads");
  assert.equal(await s.text("#ordner-hinweis"), "kein Orvandel-Ordner");
  assert.deepEqual(await s.tabelle(), [["Noch nicht geprüft."]]);
  assert.equal(await s.text("#stand"), "");
  assert.equal((await s.meldung()).sichtbar, false);
  await s.nichtsMehrGesendet();

  await s.klicke("btn-ordner");
  await s.ok("ordner_waehlen", beispiel.start({ ordner: "/spiele/Zweit", sicherung: true }));
  assert.equal(await s.text("#ordner-hinweis"), "ovgame.exe gefunden.");
  await s.ok("pruefen", { sicherung: true, pruefung: alleAktuell() });
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "ok", text: "Alle Dateien sind aktuell." });
});

test("play starts the game and says so", async () => {
  const s = await geprueft(b.browser, b.dateien);
  await s.klicke("btn-spielen");
  await s.ok("spielen");
  assert.deepEqual(await s.meldung(), { sichtbar: true, art: "ok",
    text: "Orvandel wird gestartet (ovgame.exe patchme). Viel Spaß in Almerund!" });
});

test("links go to the program, the licence opens in a dialog, beside a running operation", async () => {
  const s = await geprueft(b.browser, b.dateien);
  await s.klicke("btn-pruefen");
  const laufend = await s.erwarte("pruefen");
  const url = s.page.url();
  for (const ziel of ["kelvora", "quelltext"]) {
    await s.page.click(`a[data-link="${ziel}"]`);
    const n = await s.erwarte("link");
    assert.deepEqual(n.daten, { ziel });
    await s.antworte(n, { ok: false, fehler: "unbekannter Link" });
  }
  assert.equal(s.page.url(), url);
  assert.equal((await s.meldung()).text, "Prüfe den Stand auf kelvora.example …");

  await s.klicke("lizenz-link");
  const lizenz = b.dateien.get("fonts/OFL.txt").inhalt.toString("utf8");
  await s.ok("lizenz", { text: lizenz });
  assert.equal(await s.page.$eval("#lizenz", (d) => d.open && d.matches(":modal")), true);
  assert.equal(await s.text("#lizenz-text"), lizenz);
  await s.page.click("#lizenz-schliessen");
  assert.equal(await s.page.$eval("#lizenz", (d) => d.open), false);
  assert.equal(s.page.url(), url);

  await s.antworte(laufend, { ok: true, daten: { pruefung: alleAktuell() } });
  assert.equal((await s.meldung()).text, "Alle Dateien sind aktuell.");
  // No context menu anywhere.
  assert.equal(await s.page.evaluate(() => {
    const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    return document.getElementById("dateien").dispatchEvent(e);
  }), false);
});
