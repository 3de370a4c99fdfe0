#!/usr/bin/python3
"""Paints the page's header picture src/assets/hero.jpg (1200 x 900): a harbour
town at dusk below a castle on a cliff, mountains behind, ships on the water,
the town's lights mirrored in the bay.

The page shows the picture as a cover image anchored at 38 % of its height, so
in the usual window only the band from about y = 220 to y = 540 is seen; the
castle, the town and the horizon lie in that band, the sky and the water fill
the rest for larger windows.

Needs Debian's python3-pil and python3-numpy (run with /usr/bin/python3).
The result is deterministic (fixed random seed) and committed; the build only
embeds it.

Usage: tools/seite/male-hero.py [output.jpg]
"""
import math
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter

B, H = 1200, 900
S = 2  # drawn at twice the size and scaled down, for smooth edges
W2, H2 = B * S, H * S
HORIZONT = 508 * S  # the waterline

rng = np.random.default_rng(1187)


def farbe(hexwert):
    hexwert = hexwert.lstrip("#")
    return np.array([int(hexwert[i : i + 2], 16) for i in (0, 2, 4)], dtype=np.float32)


def verlauf(stops, n):
    """A colour for each of n rows from (position 0..1, colour) stops."""
    pos = np.linspace(0.0, 1.0, n)
    aus = np.zeros((n, 3), np.float32)
    for k in range(3):
        aus[:, k] = np.interp(pos, [p for p, _ in stops], [farbe(c)[k] for _, c in stops])
    return aus


def rauschen1d(n, glaette, oktaven=5, seed=0):
    """Smooth 1-D noise in [-1, 1] from summed interpolated random octaves."""
    r = np.random.default_rng(seed)
    x = np.arange(n, dtype=np.float64)
    summe = np.zeros(n)
    amp, gesamt = 1.0, 0.0
    schritt = glaette
    for _ in range(oktaven):
        punkte = r.uniform(-1, 1, int(n / schritt) + 3)
        xs = np.arange(len(punkte)) * schritt
        t = np.interp(x, xs, np.arange(len(punkte)))
        i = np.floor(t).astype(int)
        f = t - i
        f = f * f * (3 - 2 * f)
        summe += amp * (punkte[i] * (1 - f) + punkte[np.minimum(i + 1, len(punkte) - 1)] * f)
        gesamt += amp
        amp *= 0.5
        schritt = max(2.0, schritt / 2.0)
    return summe / gesamt


def als_bild(arr):
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")


def maske_aus_kante(kante, unten=H2):
    """A mask that is filled below the given top edge (one y per column)."""
    y = np.arange(unten)[:, None]
    return (y >= kante[None, :]).astype(np.float32)


def mische(bild, maske, farbwert):
    m = maske[..., None]
    return bild * (1 - m) + farbwert * m


# ---------------------------------------------------------------- sky

himmel_farben = verlauf(
    [
        (0.00, "#0b1030"),
        (0.22, "#1b1d4a"),
        (0.40, "#3a2b5e"),
        (0.52, "#6d3f6b"),
        (0.62, "#b35e63"),
        (0.70, "#e0885a"),
        (0.76, "#f3b46c"),
        (0.80, "#f7d28c"),
        (1.00, "#f7d28c"),
    ],
    HORIZONT,
)
bild = np.zeros((H2, W2, 3), np.float32)
bild[:HORIZONT] = himmel_farben[:, None, :]

# The glow where the sun has just gone down, behind the left mountains.
yy, xx = np.mgrid[0:H2, 0:W2].astype(np.float32)
sx, sy = 0.34 * W2, HORIZONT - 40 * S
d = np.sqrt(((xx - sx) / 1.6) ** 2 + (yy - sy) ** 2)
glut = np.exp(-((d / (260 * S)) ** 2))[..., None]
bild = bild + glut * farbe("#ffd89a") * 0.55 * (yy[..., None] < HORIZONT)
halo = np.exp(-((d / (720 * S)) ** 2))[..., None]
bild = bild + halo * farbe("#ff9a6a") * 0.18 * (yy[..., None] < HORIZONT)

# Stars, fading out towards the lit horizon.
sterne = Image.new("L", (W2, H2), 0)
sd = ImageDraw.Draw(sterne)
for _ in range(520):
    x = rng.uniform(0, W2)
    y = rng.uniform(0, HORIZONT * 0.55) ** 1.0
    hell = rng.uniform(60, 255) * max(0.0, 1 - y / (HORIZONT * 0.55)) ** 1.4
    r = rng.choice([0.7, 1.0, 1.0, 1.4, 2.0]) * S * 0.6
    sd.ellipse([x - r, y - r, x + r, y + r], fill=int(hell))
sterne = np.asarray(sterne.filter(ImageFilter.GaussianBlur(0.6 * S)), np.float32)[..., None] / 255
bild = bild + sterne * farbe("#fff4e0") * 0.9

# Thin clouds lit from below by the afterglow.
wolken = Image.new("L", (W2, H2), 0)
wd = ImageDraw.Draw(wolken)
for _ in range(38):
    cx = rng.uniform(-100, W2 + 100)
    cy = rng.uniform(0.30, 0.78) * HORIZONT
    lw = rng.uniform(120, 420) * S
    lh = rng.uniform(4, 12) * S
    wd.ellipse([cx - lw, cy - lh, cx + lw, cy + lh], fill=int(rng.uniform(70, 170)))
wolken = np.asarray(wolken.filter(ImageFilter.GaussianBlur(9 * S)), np.float32)[..., None] / 255
hoehe_rel = (yy / HORIZONT)[..., None]
wolkenfarbe = farbe("#ffb48a") * np.clip(hoehe_rel * 1.25, 0, 1) + farbe("#5a3a6a") * np.clip(1 - hoehe_rel * 1.25, 0, 1)
bild = bild * (1 - wolken * 0.55) + wolkenfarbe * wolken * 0.55

# ---------------------------------------------------------------- mountains

spalten = np.arange(W2)


def bergkette(basis, hoehe, glaette, seed, spitz=1.0):
    n = rauschen1d(W2, glaette * S, 6, seed)
    n = np.sign(n) * np.abs(n) ** spitz
    return basis - hoehe * (0.55 + 0.45 * n)


def dunst(farbwert, anteil):
    horizontfarbe = farbe("#e9a57a")
    return farbwert * (1 - anteil) + horizontfarbe * anteil


ketten = [
    # top edge (y per column), colour, haze share, snow
    (bergkette(HORIZONT - 70 * S, 190 * S, 260, 11, 0.8), farbe("#6a5a8a"), 0.55, True),
    (bergkette(HORIZONT - 40 * S, 150 * S, 180, 23, 0.9), farbe("#4a3d6c"), 0.35, False),
    (bergkette(HORIZONT - 12 * S, 95 * S, 120, 37, 1.0), farbe("#2b2748"), 0.15, False),
]
for kante, grundfarbe, anteil, schnee in ketten:
    maske = maske_aus_kante(kante)
    maske[HORIZONT:] = 0
    c = dunst(grundfarbe, anteil)
    # Each range gets lighter towards its foot, where the haze gathers.
    tiefe = np.clip((yy - kante[None, :]) / (160 * S), 0, 1)[..., None]
    schicht = c * (1 - 0.25 * tiefe) + dunst(c, 0.5) * 0.25 * tiefe
    if schnee:
        # Snow on the highest peaks, warm where the afterglow touches it.
        gipfel = (yy - kante[None, :] < 26 * S) & (kante[None, :] < HORIZONT - 200 * S)
        schnee_anteil = (gipfel * np.clip((HORIZONT - 200 * S - kante[None, :]) / (40 * S), 0, 1))[..., None]
        schicht = schicht * (1 - 0.55 * schnee_anteil) + farbe("#f3c9a8") * 0.55 * schnee_anteil
    weich = np.asarray(Image.fromarray((maske * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(0.8 * S)), np.float32) / 255
    bild = bild * (1 - weich[..., None]) + schicht * weich[..., None]

# ---------------------------------------------------------------- cliff and castle

ebene = Image.new("RGBA", (W2, H2), (0, 0, 0, 0))
zd = ImageDraw.Draw(ebene)
fels = (22, 20, 34, 255)
fels_licht = (74, 56, 78, 255)

# The cliff: a rough mass rising from the water on the right, drawn into its
# own mask so that it can be given a rock texture afterwards.
kliff = Image.new("L", (W2, H2), 0)
kd = ImageDraw.Draw(kliff)
kliff_kante = []
for x in range(850 * S, W2 + S, 4 * S):
    t = (x - 850 * S) / (60 * S)
    oben = HORIZONT - (10 + 112 * min(1.0, t) ** 0.5) * S
    kliff_kante.append((x, oben))
rauh = rauschen1d(len(kliff_kante), 5, 4, 91)
kliff_kante = [(x, y + r * 9 * S) for (x, y), r in zip(kliff_kante, rauh)]
kd.polygon([(835 * S, HORIZONT + 4 * S)] + kliff_kante + [(W2, HORIZONT + 4 * S)], fill=255)

# The castle on the cliff top.
burg = (18, 17, 30, 255)
plateau = HORIZONT - 128 * S


def turm(x, breite, hoehe, dach=True, boden=plateau):
    oben = boden - hoehe
    zd.rectangle([x - breite / 2, oben, x + breite / 2, boden + 40 * S], fill=burg)
    if dach:
        spitze = oben - breite * 1.6
        zd.polygon([(x - breite / 2 - 4 * S, oben), (x, spitze), (x + breite / 2 + 4 * S, oben)], fill=burg)
        zd.line([(x, spitze), (x, spitze - 12 * S)], fill=burg, width=S)
        zd.polygon([(x, spitze - 12 * S), (x + 10 * S, spitze - 9 * S), (x, spitze - 6 * S)], fill=(150, 60, 50, 255))
    else:
        zinnen(x - breite / 2, x + breite / 2, oben)
    return oben


def zinnen(x0, x1, oben, z=7 * S):
    x = x0
    while x < x1 - 1:
        zd.rectangle([x, oben - z, min(x + z, x1), oben], fill=burg)
        x += 2 * z


# Curtain wall along the cliff top.
zd.rectangle([905 * S, plateau - 34 * S, 1180 * S, plateau + 30 * S], fill=burg)
zinnen(905 * S, 1180 * S, plateau - 34 * S, 5 * S)
# Keep and towers.
keep_oben = plateau - 84 * S
zd.rectangle([1000 * S, keep_oben, 1072 * S, plateau], fill=burg)
zinnen(1000 * S, 1072 * S, keep_oben, 5 * S)
turm(925 * S, 26 * S, 72 * S)
turm(1036 * S, 24 * S, 118 * S)
turm(1100 * S, 20 * S, 92 * S)
turm(1160 * S, 30 * S, 76 * S)
turm(975 * S, 18 * S, 56 * S, dach=False)
# A lower bastion stepping down towards the town.
zd.rectangle([872 * S, plateau + 6 * S, 915 * S, plateau + 40 * S], fill=burg)
zinnen(872 * S, 915 * S, plateau + 6 * S, 5 * S)

fenster = Image.new("RGBA", (W2, H2), (0, 0, 0, 0))
fd = ImageDraw.Draw(fenster)


def licht(x, y, w=5, h=9, farbwert=(255, 196, 110)):
    hell = int(rng.uniform(170, 255))
    fd.rectangle([x, y, x + w * S, y + h * S], fill=(*farbwert, hell))


# Castle windows, and lanterns along the road that zigzags up the cliff.
for x, y in [
    (1034, -108), (1034, -90), (1012, -78), (1030, -78), (1056, -78), (1012, -54), (1056, -54),
    (1040, -30), (922, -62), (922, -42), (1098, -92), (1098, -70), (1156, -64), (1162, -40),
    (940, -18), (968, -20), (1120, -16), (1145, -12), (880, 18), (896, 18),
]:
    if rng.uniform() < 0.88:
        licht(x * S, plateau + y * S, 4, 7)
for i, (x, y) in enumerate([(862, 118), (890, 100), (868, 82), (898, 64), (878, 50)]):
    fd.ellipse([x * S - 2 * S, plateau + y * S - 2 * S, x * S + 2 * S, plateau + y * S + 2 * S],
               fill=(255, 205, 130, 230))

# ---------------------------------------------------------------- town

haus_farben = [(28, 24, 40, 255), (33, 27, 44, 255), (25, 22, 37, 255), (38, 30, 48, 255)]
ufer = HORIZONT + 2 * S


def haus(x, breite, hoehe, basis, farbwert):
    oben = basis - hoehe
    zd.rectangle([x, oben, x + breite, basis], fill=farbwert)
    art = rng.integers(0, 3)
    if art == 0:
        zd.polygon([(x - 3 * S, oben), (x + breite / 2, oben - breite * 0.6), (x + breite + 3 * S, oben)], fill=farbwert)
    elif art == 1:
        zd.polygon([(x - 2 * S, oben), (x + breite * 0.3, oben - breite * 0.45), (x + breite * 0.7, oben - breite * 0.45), (x + breite + 2 * S, oben)], fill=farbwert)
    else:
        zd.rectangle([x + breite * 0.65, oben - 14 * S, x + breite * 0.8, oben], fill=farbwert)  # chimney
        zd.polygon([(x - 2 * S, oben), (x + breite / 2, oben - breite * 0.35), (x + breite + 2 * S, oben)], fill=farbwert)
    # Windows in rows, most of them lit.
    for wy in np.arange(oben + 7 * S, basis - 8 * S, 15 * S):
        for wx in np.arange(x + 5 * S, x + breite - 8 * S, 12 * S):
            if rng.uniform() < 0.42:
                licht(wx, wy, 4, 6)


# Houses climbing the slope below the castle, back rows first.
for reihe, (basis, x0, x1) in enumerate([
    (HORIZONT - 96 * S, 760 * S, 850 * S),
    (HORIZONT - 66 * S, 680 * S, 860 * S),
    (HORIZONT - 34 * S, 580 * S, 870 * S),
    (ufer, 470 * S, 860 * S),
]):
    x = x0
    while x < x1:
        breite = rng.uniform(18, 32) * S
        hoehe = rng.uniform(20, 40) * S
        haus(x, breite, hoehe, basis + rng.uniform(-4, 4) * S, haus_farben[rng.integers(0, 4)])
        x += breite + rng.uniform(-4, 3) * S
    # The slope's ground behind the row.
    zd.rectangle([x0 - 10 * S, basis - 2 * S, x1 + 40 * S, basis + 44 * S], fill=(24, 21, 35, 255))

# A church spire in the town.
zd.rectangle([600 * S, HORIZONT - 100 * S, 620 * S, ufer], fill=(26, 22, 38, 255))
zd.polygon([(596 * S, HORIZONT - 100 * S), (610 * S, HORIZONT - 160 * S), (624 * S, HORIZONT - 100 * S)], fill=(26, 22, 38, 255))
licht(607 * S, HORIZONT - 90 * S, 5, 9)

# The quay with its lanterns.
zd.rectangle([420 * S, ufer - 4 * S, 900 * S, ufer + 8 * S], fill=(20, 18, 30, 255))
laternen = []
for x in range(440, 880, 44):
    zd.line([(x * S, ufer - 4 * S), (x * S, ufer - 26 * S)], fill=(20, 18, 30, 255), width=2 * S)
    laternen.append((x * S, ufer - 28 * S))
for x, y in laternen:
    fd.ellipse([x - 3 * S, y - 3 * S, x + 3 * S, y + 3 * S], fill=(255, 214, 140, 255))


# ---------------------------------------------------------------- composing the land


def rauschen2d(glaette, seed, oktaven=4):
    r = np.random.default_rng(seed)
    summe = np.zeros((H2, W2), np.float32)
    amp, gesamt, schritt = 1.0, 0.0, glaette
    for _ in range(oktaven):
        klein = r.uniform(0, 255, (max(2, int(H2 / schritt)), max(2, int(W2 / schritt)))).astype(np.uint8)
        gross = np.asarray(Image.fromarray(klein).resize((W2, H2), Image.BICUBIC), np.float32) / 255
        summe += amp * gross
        gesamt += amp
        amp *= 0.5
        schritt = max(2, schritt / 2)
    return summe / gesamt


# Rock: dark, streaked, with the afterglow catching the faces turned west.
kliff_m = np.asarray(kliff.filter(ImageFilter.GaussianBlur(0.8 * S)), np.float32)[..., None] / 255
# Vertical streaks (the rock's columns) over finer grain.
saeulen = np.random.default_rng(6).uniform(0, 255, (6, W2 // (5 * S))).astype(np.uint8)
saeulen = np.asarray(Image.fromarray(saeulen).resize((W2, H2), Image.BICUBIC), np.float32) / 255
stein = (0.6 * saeulen + 0.4 * rauschen2d(8 * S, 5, 3))[..., None]
stein = np.clip((stein - 0.5) * 2.6 + 0.45, 0, 1)
westlicht = (np.clip(1 - (xx - 850 * S) / (120 * S), 0, 1) * np.clip(1 - (yy - (HORIZONT - 130 * S)) / (160 * S), 0, 1))[..., None]
fels_farbe = farbe("#0f0c16") * (1 - stein) + farbe("#2e2236") * stein
fels_farbe = fels_farbe + westlicht * farbe("#8a5060") * 0.7 * stein
bild = bild * (1 - kliff_m) + fels_farbe * kliff_m

ebene_arr = np.asarray(ebene, np.float32)
alpha = ebene_arr[..., 3:4] / 255
# A faint rim of afterglow on the silhouettes' sky side keeps them from going flat.
rand = np.asarray(ebene.split()[3].filter(ImageFilter.GaussianBlur(1.5 * S)), np.float32)[..., None] / 255
bild = bild * (1 - alpha) + ebene_arr[..., :3] * alpha
bild = bild + (rand - alpha).clip(0, 1) * farbe("#f0a070") * 0.5


def leuchten(bild, lichter, stark=1.0):
    """Puts lights on the picture with a warm glow around them."""
    arr = np.asarray(lichter, np.float32)
    a = arr[..., 3:4] / 255
    nah = np.asarray(lichter.split()[3].filter(ImageFilter.GaussianBlur(7 * S)), np.float32)[..., None] / 255
    fern = np.asarray(lichter.split()[3].filter(ImageFilter.GaussianBlur(22 * S)), np.float32)[..., None] / 255
    bild = bild * (1 - a) + arr[..., :3] * a
    return bild + (nah * farbe("#ffb35a") * 1.4 + fern * farbe("#ff9a40") * 0.9) * stark


bild = leuchten(bild, fenster)
fenster_arr = np.asarray(fenster, np.float32)

# ---------------------------------------------------------------- water

oben_teil = bild[:HORIZONT].copy()
tiefe_wasser = H2 - HORIZONT
spiegel = oben_teil[::-1][:tiefe_wasser]
if spiegel.shape[0] < tiefe_wasser:
    spiegel = np.concatenate([spiegel, np.repeat(spiegel[-1:], tiefe_wasser - spiegel.shape[0], 0)], 0)

# Ripples: each row is shifted sideways, more the nearer the water.
wasser = np.empty_like(spiegel)
for y in range(tiefe_wasser):
    t = y / tiefe_wasser
    welle = math.sin(y * 0.9 / S + rng.uniform(0, 0.6)) * (2 + 26 * t) * S + rng.normal(0, 1 + 8 * t) * S
    wasser[y] = np.roll(spiegel[y], int(welle), axis=0)
# Blur the mirror sideways a little and darken it into deep water.
wasser_bild = als_bild(wasser).filter(ImageFilter.BoxBlur(2 * S))
wasser = np.asarray(wasser_bild, np.float32)
tiefenfarbe = verlauf([(0.0, "#2a2036"), (0.5, "#141827"), (1.0, "#0b0e18")], tiefe_wasser)[:, None, :]
t = np.linspace(0, 1, tiefe_wasser)[:, None, None]
wasser = wasser * (0.62 - 0.32 * t) + tiefenfarbe * (0.38 + 0.32 * t)

# Glittering streaks under the lights: broken horizontal dashes.
streifen = Image.new("L", (W2, tiefe_wasser), 0)
std = ImageDraw.Draw(streifen)
lichtpunkte = np.argwhere(fenster_arr[:HORIZONT, :, 3] > 120)
auswahl = lichtpunkte[rng.choice(len(lichtpunkte), size=min(700, len(lichtpunkte)), replace=False)]
for y, x in auswahl:
    abstand = HORIZONT - y
    y0 = abstand * 0.9
    for k in range(int(rng.integers(3, 9))):
        yy0 = y0 + rng.uniform(0, 120) * S * (1 + k * 0.4)
        if yy0 >= tiefe_wasser:
            break
        laenge = rng.uniform(4, 16) * S * (1 + yy0 / tiefe_wasser)
        dx = rng.normal(0, 3) * S
        std.line([(x + dx - laenge / 2, yy0), (x + dx + laenge / 2, yy0)], fill=int(rng.uniform(90, 230)), width=S)
streifen = np.asarray(streifen.filter(ImageFilter.GaussianBlur(0.8 * S)), np.float32)[..., None] / 255
wasser = wasser + streifen * farbe("#ffc06a") * 0.95

# The sky's glow on the water near the horizon.
band = np.exp(-((np.arange(tiefe_wasser) / (60 * S)) ** 2))[:, None, None]
wasser = wasser + band * glut[HORIZONT - 1 : HORIZONT, :, :] * farbe("#ffcf8a") * 0.25

bild[HORIZONT:] = wasser
# A soft line where water meets land.
bild[HORIZONT - S : HORIZONT + S] *= 0.85

# ---------------------------------------------------------------- ships and piers

# Ships and piers stand in the water, so they are drawn over it, each with
# its own wavering reflection below its waterline.


def wellig(arr, staerke, seed):
    r = np.random.default_rng(seed)
    aus = np.empty_like(arr)
    for y in range(arr.shape[0]):
        aus[y] = np.roll(arr[y], int(math.sin(y * 0.8 / S) * staerke * S + r.normal(0, staerke * 0.4) * S), axis=0)
    return aus


def setze_ins_wasser(bild, ebene_, lichter_, basis, seed):
    e = np.asarray(ebene_, np.float32)
    l = np.asarray(lichter_, np.float32)
    hoehe_spiegel = min(basis, H2 - basis)
    for schicht, staerke in ((e, 0.5), (l, 0.8)):
        spiegel = schicht[basis - hoehe_spiegel : basis][::-1].copy()
        spiegel = wellig(spiegel, 3, seed)
        a = spiegel[..., 3:4] / 255 * staerke * np.linspace(0.9, 0.0, hoehe_spiegel)[:, None, None]
        ziel = bild[basis : basis + hoehe_spiegel]
        bild[basis : basis + hoehe_spiegel] = ziel * (1 - a) + spiegel[..., :3] * 0.6 * a
    a = e[..., 3:4] / 255
    bild = bild * (1 - a) + e[..., :3] * a
    return leuchten(bild, lichter_, 0.8)


def neue_ebenen():
    global zd, fd
    ebene_ = Image.new("RGBA", (W2, H2), (0, 0, 0, 0))
    lichter_ = Image.new("RGBA", (W2, H2), (0, 0, 0, 0))
    zd, fd = ImageDraw.Draw(ebene_), ImageDraw.Draw(lichter_)
    return ebene_, lichter_


def schiff(x, basis, groesse, segel_gesetzt, spiegeln=False):
    g = groesse * S
    r = -1 if spiegeln else 1
    farbwert = (16, 14, 26, 255)
    # Hull with a raised stern castle and a bowsprit.
    zd.polygon([(x - 62 * g * r, basis - 14 * g), (x - 40 * g * r, basis - 16 * g), (x + 58 * g * r, basis - 13 * g),
                (x + 74 * g * r, basis - 20 * g), (x + 54 * g * r, basis + 4 * g), (x - 46 * g * r, basis + 4 * g)],
               fill=farbwert)
    zd.polygon([(x - 64 * g * r, basis - 14 * g), (x - 70 * g * r, basis - 32 * g), (x - 36 * g * r, basis - 30 * g),
                (x - 34 * g * r, basis - 14 * g)], fill=farbwert)
    zd.line([(x + 72 * g * r, basis - 19 * g), (x + 104 * g * r, basis - 34 * g)], fill=farbwert, width=max(1, int(2 * g)))
    for mx, mh in [(-26, 118), (10, 140), (44, 100)]:
        mxp = x + mx * g * r
        zd.line([(mxp, basis - 12 * g), (mxp, basis - mh * g)], fill=farbwert, width=max(2, int(2.4 * g)))
        for stufe, breite in ((0.30, 26), (0.56, 22), (0.80, 16)):
            sy = basis - mh * g * stufe
            halbe = breite * g
            if segel_gesetzt:
                # Canvas catching the last light: warm on top, shaded below, bellied.
                oben, unten = sy - 24 * g, sy
                zd.polygon([(mxp - halbe, oben), (mxp + halbe, oben), (mxp + halbe * 0.9, unten),
                            (mxp + 2 * g * r, unten + 4 * g), (mxp - halbe * 0.9, unten)], fill=(120, 92, 96, 255))
                zd.polygon([(mxp - halbe, oben), (mxp + halbe, oben), (mxp + halbe * 0.95, oben + 9 * g),
                            (mxp - halbe * 0.95, oben + 9 * g)], fill=(168, 124, 112, 255))
            zd.line([(mxp - halbe, sy - 24 * g), (mxp + halbe, sy - 24 * g)], fill=farbwert, width=max(1, int(2 * g)))
        zd.polygon([(mxp, basis - mh * g - 10 * g), (mxp + 12 * g * r, basis - mh * g - 7 * g), (mxp, basis - mh * g - 4 * g)],
                   fill=(140, 58, 48, 255))
    # Rigging.
    for von, zu in (((104, -34), (44, -100)), ((44, -100), (10, -140)), ((10, -140), (-26, -118)), ((-26, -118), (-68, -32))):
        zd.line([(x + von[0] * g * r, basis + von[1] * g), (x + zu[0] * g * r, basis + zu[1] * g)], fill=farbwert,
                width=max(1, int(g)))
    # Stern lantern and lit cabin windows.
    lx, ly = x - 66 * g * r, basis - 38 * g
    fd.ellipse([lx - 3 * S, ly - 3 * S, lx + 3 * S, ly + 3 * S], fill=(255, 210, 130, 255))
    for k in range(3):
        licht(x + (-58 + k * 8) * g * r, basis - 26 * g, 3, 4)


for nummer, (x, basis, groesse, segel, spiegeln) in enumerate([
    (110 * S, HORIZONT + 16 * S, 0.36, True, True),
    (560 * S, HORIZONT + 30 * S, 0.50, False, True),
    (255 * S, HORIZONT + 64 * S, 1.0, True, False),
]):
    e_, l_ = neue_ebenen()
    schiff(x, basis, groesse, segel, spiegeln)
    bild = setze_ins_wasser(bild, e_, l_, basis, 300 + nummer)

# Piers reaching into the bay.
e_, l_ = neue_ebenen()
for x, laenge in [(470, 30), (560, 22), (690, 26)]:
    zd.polygon([(x * S, ufer), ((x + 7) * S, ufer), ((x + 10) * S, ufer + laenge * S), ((x - 3) * S, ufer + laenge * S)],
               fill=(20, 18, 30, 255))
    fd.ellipse([(x + 3) * S - 2 * S, ufer + laenge * S - 6 * S, (x + 3) * S + 2 * S, ufer + laenge * S - 2 * S],
               fill=(255, 205, 130, 220))
bild = setze_ins_wasser(bild, e_, l_, ufer + 30 * S, 399)

# ---------------------------------------------------------------- finish

ergebnis = als_bild(bild).resize((B, H), Image.LANCZOS)
arr = np.asarray(ergebnis, np.float32)
# Vignette and a little grain, as a painted plate would have.
vy, vx = np.mgrid[0:H, 0:B].astype(np.float32)
vignette = 1 - 0.38 * (((vx - B / 2) / (B * 0.72)) ** 2 + ((vy - H * 0.45) / (H * 0.8)) ** 2)
arr = arr * np.clip(vignette, 0.45, 1)[..., None]
arr = arr + rng.normal(0, 2.2, arr.shape)
ergebnis = als_bild(arr)

ziel = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "src/assets/hero.jpg"
ergebnis.save(ziel, "JPEG", quality=90, optimize=True, progressive=False, subsampling="4:2:0")
print(f"{ziel}: {ergebnis.size[0]}x{ergebnis.size[1]}, {ziel.stat().st_size} bytes")
