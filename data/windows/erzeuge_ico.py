#!/usr/bin/python3
"""Makes the Windows program icon from the page's header picture: a square
around the lit castle, as one .ico with PNG-compressed 256, 64, 48, 32 and
16 pixel images. Needs Debian's python3-pil.

    erzeuge_ico.py <hero.jpg> <ziel.ico>
"""
import sys

from PIL import Image

# The castle in the 1200 x 900 picture, with some sky and water around it.
AUSSCHNITT = (820, 170, 1200, 550)
GROESSEN = [(256, 256), (64, 64), (48, 48), (32, 32), (16, 16)]


def main():
    quelle, ziel = sys.argv[1], sys.argv[2]
    bild = Image.open(quelle).convert("RGBA")
    if bild.size != (1200, 900):
        sys.exit(f"erzeuge_ico: {quelle} is {bild.size}, the crop expects 1200 x 900")
    quadrat = bild.crop(AUSSCHNITT)
    # PIL writes every size of an .ico as PNG.
    quadrat.resize((256, 256), Image.LANCZOS).save(ziel, format="ICO", sizes=GROESSEN)


if __name__ == "__main__":
    main()
