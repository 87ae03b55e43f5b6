#!/usr/bin/env python3
"""Every picture of the skin is drawn by its script, and every picture the
script draws is there: no PNG stands in the skin that nobody can draw again.

    every_picture_drawn.py <skin folder>
"""
import os
import sys


def main(folder):
    sys.path.insert(0, folder)
    import draw_skin  # defines its pictures on import; draws nothing
    drawn = set(draw_skin.SKIN)
    there = {int(name[:-4]) for name in os.listdir(folder) if name.endswith(".png") and name[:-4].isdigit()}
    strays = sorted(there - drawn)
    missing = sorted(drawn - there)
    if strays:
        print("pictures the script does not draw:", " ".join(map(str, strays)))
    if missing:
        print("pictures the script draws that are not there:", " ".join(map(str, missing)))
    return 1 if strays or missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
