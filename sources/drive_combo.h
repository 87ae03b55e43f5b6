// The drive combo of the external-source wizard: the removable and CD-ROM
// drives with their volume descriptions, keyed by root.
#pragma once

class WCombo;

// Empties the combo and adds one item per drive whose mask is in `typeMask`
// (0 takes every drive), in the order the system lists them: key = the
// drive's root, text = its volume description. `firstWithMedium` (may be
// null) receives the index of the first item whose medium is present, or -1.
void fillDriveCombo(WCombo* combo, int typeMask, int* firstWithMedium);
