// The size of the desktop's texts. The windows were drawn for the toolkit's
// standard desktop font (10 points at 96 dots per inch), with an 8-point
// dialog font and texts of a few pixels' height. A desktop whose font is
// larger, or whose text is scaled (GDK_DPI_SCALE), makes every window's texts
// larger by the same factor; at the standard setting nothing changes.
#pragma once

#include <wx/font.h>

// The factor of the desktop's text size over the standard one: the desktop
// font's size over 10 points times the screen's text resolution over 96 dpi.
// Factors within 5 % of 1 count as 1, so that a desktop font a fraction of a
// point off the standard keeps the windows as drawn.
double desktopTextScale();

// The screen's text resolution over the standard 96 dpi (GDK_DPI_SCALE and
// the desktop's dpi setting both change it).
double textResolutionFactor();

// `pixels`, the height of a text at the standard size, at the desktop's
// size (never below 1).
int desktopTextPixels(int pixels);

// The font of the template dialogs: the 8-point sans the dialog units were
// drawn with, at the desktop's size. Its size in points follows only the
// desktop font's own size: the toolkit already scales points with the text
// resolution.
wxFont desktopDialogFont();
