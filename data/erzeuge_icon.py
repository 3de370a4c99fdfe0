#!/usr/bin/python3
"""Paints the patcher's icon: a dark rounded tile in the page's colours with a
golden "K" made of straight strokes, so no font is needed. Writes the PNG
sizes a desktop menu asks for beside this script."""
import pathlib

from PIL import Image, ImageDraw

HINTERGRUND = (15, 18, 24, 255)
RAND = (58, 48, 30, 255)
GOLD = (214, 176, 96, 255)
GOLD_HELL = (242, 214, 150, 255)


def male(groesse: int) -> Image.Image:
    s = 4 * groesse  # painted large, scaled down for smooth edges
    bild = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(bild)
    r = s // 6
    d.rounded_rectangle([0, 0, s - 1, s - 1], radius=r, fill=RAND)
    rand = s // 28
    d.rounded_rectangle([rand, rand, s - 1 - rand, s - 1 - rand], radius=r - rand, fill=HINTERGRUND)
    # The letter: one upright and two arms meeting left of the centre.
    b = s // 9
    links, oben, unten = int(s * 0.30), int(s * 0.22), int(s * 0.78)
    d.rectangle([links, oben, links + b, unten], fill=GOLD)
    mitte = (links + b, s // 2)
    d.polygon([mitte, (int(s * 0.70), oben), (int(s * 0.70) + b, oben), (mitte[0] + b, s // 2 + b // 2),
               (mitte[0], s // 2 + b)], fill=GOLD_HELL)
    d.polygon([(mitte[0], s // 2 - b // 3), (mitte[0] + b // 2, s // 2 - b // 2), (int(s * 0.72) + b, unten),
               (int(s * 0.72), unten)], fill=GOLD)
    return bild.resize((groesse, groesse), Image.LANCZOS)


if __name__ == "__main__":
    ziel = pathlib.Path(__file__).resolve().parent
    for groesse in (48, 128, 256):
        male(groesse).save(ziel / f"kelvora-patcher-{groesse}.png")
