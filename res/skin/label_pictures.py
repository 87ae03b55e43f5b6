#!/usr/bin/env python3
"""Writes the words of the main window's picture pages onto the pictures
draw_skin.py drew: a title, a line on what the page is for, and beside each
page button what it does, in the picture's language; and on the folder-help
pictures what each sign stands for.

Run it after draw_skin.py:  python3 res/skin/label_pictures.py
It needs ImageMagick's convert and the DejaVu Sans fonts (Debian's
fonts-dejavu-core); the build does not, it only copies the PNGs.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = "/usr/share/fonts/truetype/dejavu"
REGULAR = os.path.join(FONTS, "DejaVuSans.ttf")
BOLD = os.path.join(FONTS, "DejaVuSans-Bold.ttf")

NAVY = "rgb(24,52,92)"
INK = "rgb(60,80,110)"

# The picture's size and where the window puts the page buttons over it
# (draw_skin.py's PAGE_BUTTON_ROWS): each row is 40 high, its image at x 46;
# the words start after the image and end before the row's right edge, which
# leaves the flag in the bottom-right corner alone.
WIDTH = 560
MARGIN = 28
ROWS = (300, 350)
LABEL_X = 90
LABEL_END = WIDTH - 64

TITLE_SIZE, LINE_SIZE, LABEL_SIZE = 26, 14, 16

# picture id: (title, line, [label beside each button row])
WORDS = {
    # No local index yet (view mode 3): build the index / new local source.
    493: ("Welcome to Brisvane",
          "Brisvane searches its own index of your folders.",
          ["Build the index now", "Choose the folders to index"]),
    491: ("Bienvenido a Brisvane",
          "Brisvane busca en un índice propio de sus carpetas.",
          ["Crear el índice ahora", "Elegir las carpetas que se indexarán"]),
    492: ("Bienvenue dans Brisvane",
          "Brisvane cherche dans son propre index de vos dossiers.",
          ["Créer l’index maintenant", "Choisir les dossiers à indexer"]),
    # The local index exists (view mode 2); the "don't show again" box
    # carries its own words.
    1134: ("Welcome to Brisvane",
           "Type a few words on the left, then click the magnifier to search.",
           []),
    1135: ("Bienvenido a Brisvane",
           "Escriba unas palabras a la izquierda y pulse la lupa para buscar.",
           []),
    1136: ("Bienvenue dans Brisvane",
           "Tapez quelques mots à gauche, puis cliquez sur la loupe.",
           []),
    # Portable, no index yet (view mode 4): new external source / external
    # sources.
    631: ("Welcome to Brisvane",
          "Brisvane searches the external sources you add: USB sticks, discs…",
          ["Add an external source", "External sources"]),
    630: ("Bienvenido a Brisvane",
          "Brisvane busca en los orígenes externos que añada: memorias USB…",
          ["Añadir un origen externo", "Orígenes externos"]),
    632: ("Bienvenue dans Brisvane",
          "Brisvane cherche dans les sources externes ajoutées : clés USB…",
          ["Ajouter une source externe", "Sources externes"]),
}


# The folder-help pictures (480 x 300): the words under each sign on the
# right (draw_skin.py's folder_help puts the 48-pixel signs at x 300 and these
# tops), centred under it, clear of the flag in the bottom-right corner.
HELP_SIGN_CENTRE = 324
HELP_SIGN_TOPS = (60, 150, 230)
HELP_LABEL_SIZE = 12
HELP_LABEL_RIGHT = 436
HELP_WORDS = {
    627: ["Saved searches", "Searches in your folders", "Folders on external drives"],
    628: ["Búsquedas guardadas", "Búsquedas en sus carpetas", "Carpetas en unidades externas"],
    629: ["Recherches enregistrées", "Recherches dans vos dossiers", "Dossiers sur disques externes"],
}


def text_width(font, size, text):
    out = subprocess.run(["convert", "-font", font, "-pointsize", str(size), "label:" + text, "-format", "%w", "info:"],
                         check=True, capture_output=True, text=True)
    return int(out.stdout)


def fits(font, size, text, left, right):
    width = text_width(font, size, text)
    if left + width > right:
        sys.exit("%r is %d pixels wide; only %d fit" % (text, width, right - left))


def label(rid):
    title, line, labels = WORDS[rid]
    path = os.path.join(HERE, "%d.png" % rid)
    fits(BOLD, TITLE_SIZE, title, MARGIN, WIDTH - MARGIN)
    fits(REGULAR, LINE_SIZE, line, MARGIN, WIDTH - MARGIN)
    command = ["convert", path, "-gravity", "NorthWest",
               "-font", BOLD, "-pointsize", str(TITLE_SIZE), "-fill", NAVY, "-annotate", "+%d+%d" % (MARGIN, 26), title,
               "-font", REGULAR, "-pointsize", str(LINE_SIZE), "-fill", INK, "-annotate", "+%d+%d" % (MARGIN, 66), line]
    for top, words in zip(ROWS, labels):
        fits(BOLD, LABEL_SIZE, words, LABEL_X, LABEL_END)
        command += ["-font", BOLD, "-pointsize", str(LABEL_SIZE), "-fill", NAVY,
                    "-annotate", "+%d+%d" % (LABEL_X, top + 10), words]
    # No time stamps in the PNG, so that an unchanged picture stays unchanged.
    command += ["-define", "png:exclude-chunks=date,time", "-strip", path]
    subprocess.run(command, check=True)


def label_folder_help(rid):
    path = os.path.join(HERE, "%d.png" % rid)
    command = ["convert", path, "-gravity", "NorthWest", "-font", BOLD, "-pointsize", str(HELP_LABEL_SIZE),
               "-fill", NAVY]
    for top, words in zip(HELP_SIGN_TOPS, HELP_WORDS[rid]):
        left = HELP_SIGN_CENTRE - text_width(BOLD, HELP_LABEL_SIZE, words) // 2
        fits(BOLD, HELP_LABEL_SIZE, words, left, HELP_LABEL_RIGHT)
        command += ["-annotate", "+%d+%d" % (left, top + 50), words]
    command += ["-define", "png:exclude-chunks=date,time", "-strip", path]
    subprocess.run(command, check=True)


def main(argv):
    wanted = [int(a) for a in argv[1:]] or sorted(WORDS) + sorted(HELP_WORDS)
    for rid in wanted:
        if rid in HELP_WORDS:
            label_folder_help(rid)
        else:
            label(rid)
    print("labelled %d pictures" % len(wanted))


if __name__ == "__main__":
    main(sys.argv)
