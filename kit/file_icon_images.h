// The window half of the program's file-type icons: two image lists (16 and
// 32 pixels) that the results show, filled from the desktop's icon theme as
// FileIconList (theApp.fileIcons) hands out new indexes. The lists are
// touched on the main thread only.
#pragma once

class wxImageList;

// Creates the lists and lends the loader to theApp.fileIcons. Main thread,
// once the toolkit runs.
void installFileIconImages();
// Takes the loader back and frees the lists.
void removeFileIconImages();

// The list of 16- or 32-pixel icons; null while not installed.
wxImageList* fileIconImages(bool large);
