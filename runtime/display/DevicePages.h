// Pages the device shows outside the menus: the identification page (at
// restart and on the service protocol's request) and the contrast test
// picture (menu action "Adjust contrast").
#pragma once

// Fills display layout 7 with the device identification: software number,
// version and the hardware options of the option code.
void ShowIdentificationPage();

// Holds the display and shows the fixed contrast test picture until the hold
// runs out.
void ShowContrastTestImage();
