// The patcher page: sends commands to the program, shows its replies and
// progress, and keeps the buttons in step with what is allowed right now.
// Every value from the program enters the page as text, never as markup.
(function () {
  "use strict";

  // Filled in when the program is built.
  const webdomain = "@KELVORA_WEBDOMAIN@";

  const el = (id) => document.getElementById(id);
  const e = {
    version: el("version"),
    nurpruefen: el("nurpruefen"),
    patcherUpdate: el("patcher-update"),
    patcherUpdateText: el("patcher-update-text"),
    patcherUpdateKnoepfe: el("patcher-update-knoepfe"),
    btnPatcher: el("btn-patcher"),
    btnPatcherSpaeter: el("btn-patcher-spaeter"),
    ordner: el("ordner"),
    btnOrdner: el("btn-ordner"),
    ordnerHinweis: el("ordner-hinweis"),
    stand: el("stand"),
    dateien: el("dateien"),
    fortschritt: el("fortschritt"),
    balken: el("balken"),
    fortschrittText: el("fortschritt-text"),
    meldung: el("meldung"),
    btnPruefen: el("btn-pruefen"),
    btnAktualisieren: el("btn-aktualisieren"),
    btnAbbrechen: el("btn-abbrechen"),
    btnRueckgaengig: el("btn-rueckgaengig"),
    btnSpielen: el("btn-spielen"),
    lizenzLink: el("lizenz-link"),
    lizenz: el("lizenz"),
    lizenzText: el("lizenz-text"),
    lizenzSchliessen: el("lizenz-schliessen"),
    signaturhinweis: el("signaturhinweis"),
    aktualisiert: el("aktualisiert"),
    neuigkeiten: el("neuigkeiten"),
    neuigkeitenTitel: el("neuigkeiten-titel"),
    neuigkeitenText: el("neuigkeiten-text"),
    patcherNeuigkeiten: el("patcher-neuigkeiten"),
    patcherNeuigkeitenTitel: el("patcher-neuigkeiten-titel"),
    patcherNeuigkeitenText: el("patcher-neuigkeiten-text"),
  };

  // ---------- state ----------

  const offen = new Map();
  let naechsteId = 1;
  const zustand = { nur_pruefen: false, ordner_ok: false, sicherung: false, update_noetig: false };
  let patcherAngebot = null;
  let patcherAbgelehnt = false;
  let beschaeftigt = false;
  let version = "";
  let abbrechbar = false;
  const statusKlasse = { aktuell: "aktuell", "Update verfügbar": "update", fehlt: "fehlt" };

  // ---------- talking to the program ----------

  function rufe(befehl, daten) {
    const id = naechsteId++;
    const antwort = new Promise((resolve, reject) => offen.set(id, { resolve, reject }));
    try {
      window.chrome.webview.postMessage(JSON.stringify({ id: id, befehl: befehl, daten: daten || {} }));
    } catch (err) {
      // Without the host's channel no reply can ever come.
      offen.delete(id);
      return Promise.reject(new Error("Keine Verbindung zum Patcher."));
    }
    return antwort;
  }

  window.patcherAntwort = function (a) {
    if (!a || !offen.has(a.id)) return;
    const { resolve, reject } = offen.get(a.id);
    offen.delete(a.id);
    if (a.ok === true) {
      resolve(a.daten || {});
      return;
    }
    const fehler = new Error(a.fehler || "Unbekannter Fehler");
    fehler.daten = a.daten;
    reject(fehler);
  };

  window.patcherFortschritt = function (f) {
    if (!f) return;
    if (f.text) zeigeMeldung(f.text, "info");
    if (typeof f.gesamt !== "number" || !(f.gesamt > 0)) return;
    const geladen = Number(f.geladen) || 0;
    const anteil = Math.min(100, Math.round((geladen / f.gesamt) * 100));
    e.fortschritt.hidden = false;
    e.balken.style.width = anteil + "%";
    let text = groesse(geladen) + " von " + groesse(f.gesamt) + " (" + anteil + " %)";
    if (typeof f.rate === "number" && f.rate >= 0) text += " · " + groesse(f.rate) + "/s";
    if (typeof f.rest === "number" && f.rest >= 0 && geladen < f.gesamt) text += " · " + restText(f.rest);
    e.fortschrittText.textContent = text;
  };

  // The bar stands below the files; during a patcher download it stands in
  // the offer the player clicked, where the eye is.
  const fortschrittPlatz = { eltern: e.fortschritt.parentNode, danach: e.fortschritt.nextSibling };

  function fortschrittBeimAngebot() {
    e.patcherUpdateKnoepfe.before(e.fortschritt);
  }

  function verbirgFortschritt() {
    e.fortschritt.hidden = true;
    e.balken.style.width = "0%";
    e.fortschrittText.textContent = "";
    fortschrittPlatz.eltern.insertBefore(e.fortschritt, fortschrittPlatz.danach);
  }

  // ---------- formatting ----------

  const mbFormat = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 1 });
  const kbFormat = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 0 });
  const datumFormat = new Intl.DateTimeFormat("de-DE", { dateStyle: "medium", timeStyle: "short" });

  function groesse(n) {
    if (n >= 1048576) return mbFormat.format(n / 1048576) + " MB";
    if (n >= 1024) return kbFormat.format(n / 1024) + " KB";
    return String(n) + " Bytes";
  }

  // "noch 1:05": minutes and seconds; from an hour on "noch 1:02:05".
  function restText(sekunden) {
    const zwei = (n) => String(n).padStart(2, "0");
    const s = Math.floor(sekunden) % 60;
    const m = Math.floor(sekunden / 60) % 60;
    const h = Math.floor(sekunden / 3600);
    return "noch " + (h > 0 ? h + ":" + zwei(m) : String(m)) + ":" + zwei(s);
  }

  function datum(s) {
    const text = s == null ? "" : String(s);
    const zeit = new Date(text);
    if (text === "" || Number.isNaN(zeit.getTime())) return text;
    return datumFormat.format(zeit);
  }

  function liste(x) {
    return Array.isArray(x) ? x : [];
  }

  function ergebnisText(erg) {
    if (!erg) return "";
    const zeilen = [];
    const zeile = (titel, namen) => {
      if (namen.length) zeilen.push(titel + namen.join(", "));
    };
    zeile("Ersetzt: ", liste(erg.ersetzt));
    zeile("Neu angelegt: ", liste(erg.neu_angelegt));
    zeile("Original gesichert: ", liste(erg.gesichert).map((n) => n + ".vor-kelvora.bak"));
    zeile("Wiederhergestellt: ", liste(erg.wiederhergestellt));
    zeile("Entfernt (fehlte vor dem Patcher): ", liste(erg.entfernt));
    return zeilen.join("\n");
  }

  function mitHinweisen(text, hinweise) {
    const zeilen = [text];
    for (const h of liste(hinweise)) zeilen.push(String(h));
    return zeilen.join("\n");
  }

  // ---------- what the page shows ----------

  function knoepfe() {
    const nur = zustand.nur_pruefen;
    const angebotOffen = !!patcherAngebot && !patcherAbgelehnt && !nur;
    e.btnOrdner.disabled = beschaeftigt;
    e.btnPruefen.disabled = beschaeftigt || !zustand.ordner_ok;
    e.btnAktualisieren.hidden = nur;
    e.btnRueckgaengig.hidden = nur;
    e.patcherUpdate.hidden = !patcherAngebot || (patcherAbgelehnt && !nur);
    e.patcherUpdateKnoepfe.hidden = nur;
    e.btnPatcher.disabled = beschaeftigt;
    e.btnPatcherSpaeter.disabled = beschaeftigt;
    e.btnAktualisieren.disabled =
      beschaeftigt || angebotOffen || !zustand.ordner_ok || !zustand.update_noetig;
    e.btnRueckgaengig.disabled = beschaeftigt || !zustand.ordner_ok || !zustand.sicherung;
    e.btnSpielen.disabled = beschaeftigt || !zustand.ordner_ok;
    e.btnAbbrechen.hidden = !abbrechbar;
  }

  function zeigeMeldung(text, art) {
    if (!text) {
      e.meldung.hidden = true;
      e.meldung.textContent = "";
      return;
    }
    e.meldung.textContent = text;
    e.meldung.className = "meldung " + (art || "info");
    e.meldung.hidden = false;
  }

  function setzeOrdner(d) {
    zustand.ordner_ok = d.ordner_ok === true;
    zustand.sicherung = d.sicherung === true;
    const pfad = d.ordner ? String(d.ordner) : "";
    e.ordner.textContent = pfad || "noch nicht gewählt";
    e.ordner.title = pfad;
    e.ordner.classList.toggle("leer", !pfad);
    let hinweis;
    let art = "";
    if (!pfad) {
      hinweis = "Bitte den Ordner des Zan5-Clients wählen (dort liegt ovgame.exe).";
    } else if (zustand.ordner_ok) {
      hinweis = "ovgame.exe gefunden.";
      art = "gut";
    } else {
      hinweis = d.ordner_fehler ? String(d.ordner_fehler) : "In diesem Ordner fehlt ovgame.exe.";
      art = "schlecht";
    }
    e.ordnerHinweis.textContent = hinweis;
    e.ordnerHinweis.className = "hinweis" + (art ? " " + art : "");
    knoepfe();
  }

  function zelle(text, klasse) {
    const td = document.createElement("td");
    if (klasse) td.className = klasse;
    td.textContent = text;
    return td;
  }

  // What the publisher says is new, under its title; hidden without a text.
  function zeigeNeuigkeiten(kasten, titel, text, ueberschrift, notes) {
    const da = typeof notes === "string" && notes !== "";
    kasten.hidden = !da;
    titel.textContent = da ? ueberschrift : "";
    text.textContent = da ? notes : "";
  }

  function setzeDateien(p, installiert) {
    // The notes of a release belong to the offer of it: shown while it is
    // still to be installed.
    const m = p && p.manifest ? p.manifest : {};
    zeigeNeuigkeiten(e.neuigkeiten, e.neuigkeitenTitel, e.neuigkeitenText, "Neu in " + m.release + ":",
      p && p.dateien && p.update_noetig === true ? m.notes : "");
    if (!p || !p.dateien) {
      const tr = document.createElement("tr");
      tr.className = "leerzeile";
      const td = zelle("Noch nicht geprüft.");
      td.colSpan = 3;
      tr.append(td);
      e.dateien.replaceChildren(tr);
      e.stand.textContent = "";
      zustand.update_noetig = false;
      knoepfe();
      return;
    }
    const zeilen = liste(p.dateien).map((d) => {
      const tr = document.createElement("tr");
      const pille = document.createElement("span");
      pille.className = "pille " + (statusKlasse[d.zustand] || "");
      pille.textContent = String(d.zustand);
      const status = zelle("");
      status.append(pille);
      tr.append(zelle(String(d.name), "name"), status, zelle(groesse(d.soll ? d.soll.size : 0), "zahl"));
      return tr;
    });
    e.dateien.replaceChildren(...zeilen);
    let stand =
      "Installiert: " + (installiert || "unbekannt") + " · Server: " + m.release + " vom " + datum(m.created);
    if (p.signatur) stand += " · signiert (" + p.signatur + ")";
    e.stand.textContent = stand;
    zustand.update_noetig = p.update_noetig === true;
    knoepfe();
  }

  // `zuAlt`: the offer came with a failure, because the manifest demands a
  // newer patcher; this version can then no longer update the client files.
  function setzeAngebot(p, zuAlt) {
    if (!p || !p.version) {
      patcherAngebot = null;
      zeigeNeuigkeiten(e.patcherNeuigkeiten, e.patcherNeuigkeitenTitel, e.patcherNeuigkeitenText, "", "");
      knoepfe();
      return;
    }
    patcherAngebot = p;
    const neu = String(p.version);
    zeigeNeuigkeiten(e.patcherNeuigkeiten, e.patcherNeuigkeitenTitel, e.patcherNeuigkeitenText,
      "Neu in Version " + neu + ":", p.notes);
    e.patcherUpdateText.textContent = zustand.nur_pruefen
      ? "Neue Patcher-Version " + neu + " verfügbar (diese Version: " + version +
        "). Im Nur-Prüfen-Modus bleiben Clientdateien und Patcher unverändert."
      : "Neue Patcher-Version " + neu + " – jetzt aktualisieren? Der Patcher lädt die neue Version von " +
        webdomain + ", prüft sie gegen das signierte Manifest, ersetzt sich selbst und startet neu " +
        "(diese Version: " + version + "). " +
        (zuAlt
          ? "Mit „Später“ bleiben die Clientdateien unverändert: diese Version kann sie nicht mehr aktualisieren."
          : "Mit „Später“ werden die Clientdateien wie bisher aktualisiert.");
    knoepfe();
  }

  function fehlerText(err) {
    const d = err && err.daten && typeof err.daten === "object" ? err.daten : {};
    const zeilen = [err && err.message ? err.message : String(err)];
    if (d.patcher_update) setzeAngebot(d.patcher_update, true);
    else if (d.signaturfehler || d.kein_patcher_update) setzeAngebot(null);
    if (d.signaturfehler) {
      // An older check must not keep "Aktualisieren" enabled.
      setzeDateien(null);
      zeilen.unshift("Sicherheitsprüfung des Manifests fehlgeschlagen.");
    }
    if (typeof d.sicherung === "boolean") zustand.sicherung = d.sicherung;
    const geaendert = ergebnisText(d.ergebnis || (d.bericht && d.bericht.ergebnis));
    if (geaendert) zeilen.push("Bereits geändert:\n" + geaendert);
    if (d.hinweis) zeilen.push(String(d.hinweis));
    return zeilen.join("\n");
  }

  // What the footer can truly say about this file: only an unsigned Windows
  // build makes Windows warn at the first start.
  function signaturhinweis(system, codesigniert) {
    if (system === "windows") {
      return codesigniert
        ? "Mit Code-Signing-Zertifikat (Authenticode) signiert."
        : "Ohne Code-Signing-Zertifikat: Windows kann beim ersten Start warnen.";
    }
    return "Unter Linux prüft das System die Herkunft dieser Datei nicht.";
  }

  // ---------- operations ----------

  // The page's lock: one operation at a time; a click on a locked action
  // while another runs does nothing at all.
  async function mitSperre(fn) {
    if (beschaeftigt) return;
    beschaeftigt = true;
    knoepfe();
    try {
      await fn();
    } catch (err) {
      zeigeMeldung(fehlerText(err), "fehler");
    } finally {
      beschaeftigt = false;
      abbrechbar = false;
      verbirgFortschritt();
      knoepfe();
    }
  }

  async function pruefen(still) {
    if (!still) zeigeMeldung("Prüfe den Stand auf " + webdomain + " …", "info");
    const d = await rufe("pruefen");
    zustand.sicherung = d.sicherung === true;
    setzeAngebot(d.patcher_update);
    setzeDateien(d.pruefung, d.installiert);
    if (d.pruefung && d.pruefung.update_noetig) {
      const text = zustand.nur_pruefen
        ? "Update verfügbar. Im Nur-Prüfen-Modus bleiben Clientdateien und Patcher unverändert."
        : "Update verfügbar. „Aktualisieren“ lädt die ZIP, prüft alle Prüfsummen und ersetzt die Dateien.";
      zeigeMeldung(mitHinweisen(text, d.hinweise), "info");
    } else {
      zeigeMeldung(mitHinweisen("Alle Dateien sind aktuell.", d.hinweise), "ok");
    }
  }

  async function ordnerWaehlen() {
    const d = await rufe("ordner_waehlen");
    if (d.abgebrochen) return;
    setzeOrdner(d);
    setzeDateien(null);
    // What the message said was about the folder before.
    zeigeMeldung("");
    if (zustand.ordner_ok) await pruefen(false);
  }

  async function aktualisieren() {
    zeigeMeldung("Lade die Clientdateien …", "info");
    abbrechbar = true;
    knoepfe();
    const d = await rufe("aktualisieren");
    abbrechbar = false;
    zustand.sicherung = d.sicherung === true;
    setzeAngebot(d.patcher_update);
    const bericht = d.bericht || {};
    setzeDateien(bericht.pruefung, d.installiert);
    let text = "Alle Dateien sind aktuell.";
    if (bericht.geaendert) {
      const release = bericht.pruefung && bericht.pruefung.manifest ? bericht.pruefung.manifest.release : "";
      text = "Fertig: Stand " + release + " installiert.";
      const geaendert = ergebnisText(bericht.ergebnis);
      if (geaendert) text += "\n" + geaendert;
    }
    text = mitHinweisen(text, d.hinweise);
    if (d.hinweis) text += "\n" + d.hinweis;
    zeigeMeldung(text, "ok");
  }

  async function patcherAktualisieren() {
    zeigeMeldung("Lade Patcher " + (patcherAngebot ? patcherAngebot.version : "") + " …", "info");
    fortschrittBeimAngebot();
    abbrechbar = true;
    knoepfe();
    const d = await rufe("patcher_aktualisieren");
    abbrechbar = false;
    const neu = d.patcher ? d.patcher.version : "";
    zeigeMeldung("Patcher auf Version " + neu + " aktualisiert; die neue Version startet.", "ok");
  }

  async function rueckgaengig() {
    const d = await rufe("rueckgaengig");
    zustand.sicherung = d.sicherung === true;
    knoepfe();
    const zurueck = ergebnisText(d.ergebnis);
    let text = zurueck ? "Stand vor dem Patcher wiederhergestellt.\n" + zurueck : "Nichts rückgängig zu machen.";
    if (d.hinweis) text += "\n" + d.hinweis;
    zeigeMeldung(text, "ok");
    try {
      await pruefen(true);
    } catch (err) {
      // The undo message stays; the player can check again by hand.
    }
  }

  async function spielen() {
    await rufe("spielen");
    zeigeMeldung("Orvandel wird gestartet (ovgame.exe patchme). Viel Spaß in Almerund!", "ok");
  }

  async function abbrechen() {
    try {
      const d = await rufe("abbrechen");
      if (d.abgebrochen !== true) {
        zeigeMeldung("Die Dateien werden gerade ersetzt; das lässt sich nicht mehr abbrechen.", "info");
      }
    } catch (err) {
      // Nothing to tell: the running operation reports how it ended.
    }
  }

  async function zeigeLizenz() {
    try {
      const d = await rufe("lizenz");
      e.lizenzText.textContent = d.text ? String(d.text) : "";
      if (!e.lizenz.open) e.lizenz.showModal();
      e.lizenzText.scrollTop = 0;
    } catch (err) {
      zeigeMeldung(err.message, "fehler");
    }
  }

  async function start() {
    let d;
    try {
      d = await rufe("start");
    } catch (err) {
      zeigeMeldung(err.message, "fehler");
      return;
    }
    version = d.version ? String(d.version) : "";
    e.version.textContent = version ? "Version " + version : "";
    zustand.nur_pruefen = d.nur_pruefen === true;
    e.nurpruefen.hidden = !zustand.nur_pruefen;
    e.signaturhinweis.textContent = signaturhinweis(d.system, d.codesigniert === true);
    // The first start after a self-update names the version it brought; it
    // stays while this window is open, above whatever the check then says.
    e.aktualisiert.textContent = d.selbst_aktualisiert === true ? "Patcher auf Version " + version + " aktualisiert." : "";
    e.aktualisiert.hidden = d.selbst_aktualisiert !== true;
    setzeOrdner(d);
    knoepfe();
    if (zustand.ordner_ok) await mitSperre(() => pruefen(false));
  }

  // ---------- wiring ----------

  const gesperrt = (fn) => () => mitSperre(fn);
  e.btnOrdner.addEventListener("click", gesperrt(ordnerWaehlen));
  e.btnPruefen.addEventListener("click", gesperrt(() => pruefen(false)));
  e.btnAktualisieren.addEventListener("click", gesperrt(aktualisieren));
  e.btnPatcher.addEventListener("click", gesperrt(patcherAktualisieren));
  e.btnRueckgaengig.addEventListener("click", gesperrt(rueckgaengig));
  e.btnSpielen.addEventListener("click", gesperrt(spielen));
  e.btnAbbrechen.addEventListener("click", abbrechen);
  e.btnPatcherSpaeter.addEventListener("click", () => {
    patcherAbgelehnt = true;
    knoepfe();
  });

  for (const a of document.querySelectorAll("a[data-link]")) {
    a.addEventListener("click", (ereignis) => {
      ereignis.preventDefault();
      rufe("link", { ziel: a.dataset.link }).catch(() => {});
    });
  }
  e.lizenzLink.addEventListener("click", (ereignis) => {
    ereignis.preventDefault();
    zeigeLizenz();
  });
  e.lizenzSchliessen.addEventListener("click", () => e.lizenz.close());
  document.addEventListener("contextmenu", (ereignis) => ereignis.preventDefault());

  start();
})();
