// What "Gdi32.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/gdi/EngPalette.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PrinterDC.h"

namespace zu::module {

// Serves the "gdi32.dll" row of kModules with functions from three headers: drawing, palettes and
// printer contexts.
const ExportTable& Gdi32Exports() {
  // A printer job needs names from both groups: CreateDCW and DeleteDC are in the first, StartDocW
  // and EndDoc in the second. The order restarts at the second group, where AbortDoc follows
  // TextOutW, so the array is not sorted as a whole.
  static const Export entries[] = {
      // Device contexts, objects, text and bitmaps.
      ZU_EXPORT(CreateBitmap),
      ZU_EXPORT(CreateCompatibleBitmap),
      ZU_EXPORT(CreateCompatibleDC),
      ZU_EXPORT(CreateDCW),
      ZU_EXPORT(CreateDIBSection),
      ZU_EXPORT(CreateFontIndirectW),
      ZU_EXPORT(CreateFontW),
      ZU_EXPORT(CreateICW),
      ZU_EXPORT(DeleteDC),
      ZU_EXPORT(DeleteObject),
      ZU_EXPORT(EngCreatePalette),
      ZU_EXPORT(EngDeletePalette),
      ZU_EXPORT(ExtTextOutW),
      ZU_EXPORT(GetBitmapBits),
      ZU_EXPORT(GetBkColor),
      ZU_EXPORT(GetBkMode),
      ZU_EXPORT(GetDIBits),
      ZU_EXPORT(GetDeviceCaps),
      ZU_EXPORT(GetObjectType),
      ZU_EXPORT(GetObjectW),
      ZU_EXPORT(GetPixel),
      ZU_EXPORT(GetStockObject),
      ZU_EXPORT(GetTextAlign),
      ZU_EXPORT(GetTextColor),
      ZU_EXPORT(GetTextExtentPoint32W),
      ZU_EXPORT(GetTextFaceW),
      ZU_EXPORT(GetTextMetricsW),
      ZU_EXPORT(SelectObject),
      ZU_EXPORT(SetBkColor),
      ZU_EXPORT(SetBkMode),
      ZU_EXPORT(SetPixel),
      ZU_EXPORT(SetTextAlign),
      ZU_EXPORT(SetTextColor),
      ZU_EXPORT(TextOutW),
      // Printer contexts and their documents.
      ZU_EXPORT(AbortDoc),
      ZU_EXPORT(EndDoc),
      ZU_EXPORT(EndPage),
      ZU_EXPORT(ExtEscape),
      ZU_EXPORT(ResetDCW),
      ZU_EXPORT(StartDocW),
      ZU_EXPORT(StartPage),
  };
  // Takes the length from the array itself, 34 entries in the first group and 7 in the second,
  // which gives 41.
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
