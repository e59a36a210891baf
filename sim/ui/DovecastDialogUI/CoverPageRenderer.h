#pragma once
// The cover-page drawing of the scripted send-dialog library: one plain layout per template type, drawn with GDI
// text (FreeType, DejaVu Sans) into a 24-bit BMP of 2550 x 3300 pixels, or 220 x 280 for a thumbnail. The file has
// no palette, its pixels start at byte 54 and it holds the top row first under a positive height, the form the
// print path takes cover pages in.
#include <string>

#include "senddialog/frame/DovecastDialogEXESide.h"

namespace zu::sim::ui {

struct CoverPageRequest {
  int type = 0;
  std::u16string path;  // Windows form
  std::u16string logo;  // a BMP, drawn for types 0, 3 and 4; empty for none
  bool thumbnail = false;
  const ZuDovecastBusinessLogicLib::CoverPageFieldValues* fields = nullptr;
};

// Writes the page; false with the reason when it cannot. No file is left behind on failure.
bool DrawCoverPage(const CoverPageRequest& request, std::string& error);

}  // namespace zu::sim::ui
