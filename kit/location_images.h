// The window half of the location pictures: the location image list, one
// skin bitmap per entry of LocationKind (the entries' pictures, among them
// 45 the green tick, 46 the red prohibition sign, 37, 41 and 42 the
// ellipses of the file-type cells). The list is made once; its indexes are
// the entries themselves, which it hands to the engine half.
#pragma once

#include <wx/bitmap.h>

// Makes the list (once) and gives its indexes to setLocationImageTable.
void createLocationImageList();
// The picture of image `index`; an invalid bitmap outside the list.
const wxBitmap& locationImage(int index);
