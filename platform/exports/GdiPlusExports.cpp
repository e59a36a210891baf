// What "GdiPlus.dll" answers to GetProcAddress: the start and the encoder list (its classes are the header's).
#include "platform/exports/Tables.h"
#include "platform/gdi/GdiPlus.h"

namespace zu::module {

const ExportTable& GdiPlusExports() {
  static const Export entries[] = {
      {"GdiplusShutdown", 0, ExportOf(&Gdiplus::GdiplusShutdown)},
      {"GdiplusStartup", 0, ExportOf(&Gdiplus::GdiplusStartup)},
      {"GdipGetImageEncoders", 0, ExportOf(&Gdiplus::GetImageEncoders)},
      {"GdipGetImageEncodersSize", 0, ExportOf(&Gdiplus::GetImageEncodersSize)},
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
