#pragma once
// An application's printing of one image on a printer's page: the page is the printer's paper at the printer's
// resolution, white, and the image is drawn on it at its physical size when its file gives a resolution (a BMP's
// pixels per metre, or the resolution the caller gives for files that have none), else fitted into the page with
// its aspect kept; either way centred. What goes to the spooler is that page, as a BMP of the printer's
// resolution (one bit per pixel when the page is black and white only, else 24 bits).
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::apphost {

struct PrinterPage {
  LONG dpi = 300;      // the driver core renders the fax queue's pages at 300 dpi
  LONG width = 2550;   // letter, 8.5 x 11 in
  LONG height = 3300;
};

// The printer's page for a DEVMODE paper size (letter for one it does not know).
PrinterPage PageOfPaper(SHORT dmPaperSize);

// Places the image file (BMP or binary PNM) on the page; dpiGiven (0: none) stands for the resolution of a file
// that gives none. False with `error` for a file that is no such image, or one whose placement would be empty.
bool PlacePage(const std::vector<BYTE>& imageFile, const PrinterPage& page, LONG dpiGiven, std::vector<BYTE>& bmp,
               std::string& error);

}  // namespace zu::apphost
