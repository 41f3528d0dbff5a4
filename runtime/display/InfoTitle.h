// The rotating info title of the operating pages.
//
// While the operating pages list, a VPARA block's list or a block page is
// shown, the title line of layout 7 shows in turn, one every 50 display
// cycles and behind a marker, the info texts of the INFO block (block 97)
// whose triggers are set, and after the last of them the page's saved title
// again; a closed INFO page shows the saved title.
//
// INFO block display area after the common head:
//   off  size        field
//   22   u8[12]      triggers: non-zero shows text k
//   34   char[12][16] texts
#pragma once

// Counts the display cycles and, every 50th, writes the next info text (or the
// saved title) into the title line of layout 7.
void RotateInfoTitle();
