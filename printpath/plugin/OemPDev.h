#pragma once
// The rendering plug-in's per-device state: the driver core's own entries of the hooked DDI functions, the
// driver core's helper interface, the printer name and the job controller of the document being printed.
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/plugin/PrintOemInterfaces.h"

constexpr size_t kHookCount = 29;
constexpr size_t kPrinterNameChars = 260;

struct OEMPDEV {
  PFN pfnUnidrv[kHookCount] = {};       // null: the driver core has no such function
  IPrintOemDriverUni* pOEMHelp = nullptr;  // the plug-in object's, no reference of its own
  WCHAR szPrinterName[kPrinterNameChars] = {};
  ZuFax::IFax* pCorvoFax = nullptr;     // owned
};
using POEMPDEV = OEMPDEV*;

namespace ZuPlugin {

// Positions of the hook table's rows.
enum HookPosition : size_t {
  kRealizeBrush, kDitherColor, kCopyBits, kBitBlt, kStretchBlt, kTextOut, kStrokePath, kFillPath,
  kStrokeAndFillPath, kPaint, kLineTo, kStartPage, kSendPage, kEscape, kStartDoc, kEndDoc, kNextBand,
  kStartBanding, kQueryFont, kQueryFontTree, kQueryFontData, kQueryAdvanceWidths, kFontManagement, kGetGlyphMode,
  kStretchBltROP, kPlgBlt, kTransparentBlt, kAlphaBlend, kGradientFill,
};

// The 29 rows that EnableDriver publishes, in position order.
DRVFN* HookTable();

// The PDEV behind a device object or a surface; null when either is missing.
POEMPDEV PdevOf(PDEVOBJ pdevobj);
POEMPDEV PdevOf(SURFOBJ* pso);
POEMPDEV PdevOf(DHPDEV dhpdev);

// Copies at most 259 characters and always terminates.
void SetPrinterName(OEMPDEV& pdev, LPCWSTR pszName);

// Ends the PDEV's job controller, if any.
void DestroyController(OEMPDEV& pdev);

// The escape that carries the job settings text.
constexpr ULONG kSettingsEscape = 102451;

}  // namespace ZuPlugin
