// The hook table and the pass-through hooks.
#include "printpath/plugin/DdiHooks.h"

#include <algorithm>

#include "foundation/logging/Logging.h"

// Lists the plug-in's DDI hooks in one table and forwards most drawing, paging and font calls to
// the driver core. A forwarding hook opens its trace, finds the plug-in device through PdevOf from
// a surface or device handle, and asks CoreEntry for the saved core function at its position. It
// then passes its arguments on unchanged and returns the core's answer, or a fixed failure value
// if there is no function. The shared state is the OEMPDEV of the device, whose pfnUnidrv array
// must be filled before a hook can forward.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuPlugin {
namespace {

constexpr ULONG kDitherFallback = 0;  // DCR_SOLID: GDI takes the nearest solid colour
// Answered by OEMGetGlyphMode when it cannot reach the core.
constexpr ULONG kGlyphModeFallback = 0;

// The driver core's own entry at `pos`, or null when the device or the entry is missing (traced).
template <class Pfn>
Pfn CoreEntry(ZuLogging::CLogFunction& zuLog, POEMPDEV pdev, size_t pos) {
  // The log object comes from the calling hook, where ZU_LOG_FUNCTION declares it, so the error is
  // traced under that hook's name. pos is not checked against the array and must be one of the
  // position constants.
  if (pdev == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"no plug-in device");
    return nullptr;
  }
  // An entry may be missing even with a valid device, so each position is tested at the call and
  // one absent function does not disable the other hooks.
  if (pdev->pfnUnidrv[pos] == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"the driver core has no function at position %u", static_cast<unsigned>(pos));
    return nullptr;
  }
  // The array holds untyped pointers, so Pfn and pos must name the same DDI function. The compiler
  // cannot notice a mismatch, and the core would then be called with the wrong parameters.
  return FromPfn<Pfn>(pdev->pfnUnidrv[pos]);
}

}  // namespace

// The table is built on the first call and shared by all later ones; the caller gets a pointer to
// its first row and must not free it. A row ties a DDI index to its hook, and their order carries
// no meaning. kHookCount must equal the number of rows: with too small a count this does not
// compile, while too large a count silently leaves zeroed rows at the end.
DRVFN* HookTable() {
  static DRVFN table[kHookCount] = {
      {INDEX_DrvRealizeBrush, ToPfn(&OEMRealizeBrush)},
      {INDEX_DrvDitherColor, ToPfn(&OEMDitherColor)},
      {INDEX_DrvCopyBits, ToPfn(&OEMCopyBits)},
      {INDEX_DrvBitBlt, ToPfn(&OEMBitBlt)},
      {INDEX_DrvStretchBlt, ToPfn(&OEMStretchBlt)},
      {INDEX_DrvTextOut, ToPfn(&OEMTextOut)},
      {INDEX_DrvStrokePath, ToPfn(&OEMStrokePath)},
      {INDEX_DrvFillPath, ToPfn(&OEMFillPath)},
      {INDEX_DrvStrokeAndFillPath, ToPfn(&OEMStrokeAndFillPath)},
      {INDEX_DrvPaint, ToPfn(&OEMPaint)},
      {INDEX_DrvLineTo, ToPfn(&OEMLineTo)},
      {INDEX_DrvStartPage, ToPfn(&OEMStartPage)},
      {INDEX_DrvSendPage, ToPfn(&OEMSendPage)},
      {INDEX_DrvEscape, ToPfn(&OEMEscape)},
      {INDEX_DrvStartDoc, ToPfn(&OEMStartDoc)},
      {INDEX_DrvEndDoc, ToPfn(&OEMEndDoc)},
      {INDEX_DrvNextBand, ToPfn(&OEMNextBand)},
      {INDEX_DrvStartBanding, ToPfn(&OEMStartBanding)},
      {INDEX_DrvQueryFont, ToPfn(&OEMQueryFont)},
      {INDEX_DrvQueryFontTree, ToPfn(&OEMQueryFontTree)},
      {INDEX_DrvQueryFontData, ToPfn(&OEMQueryFontData)},
      {INDEX_DrvQueryAdvanceWidths, ToPfn(&OEMQueryAdvanceWidths)},
      {INDEX_DrvFontManagement, ToPfn(&OEMFontManagement)},
      {INDEX_DrvGetGlyphMode, ToPfn(&OEMGetGlyphMode)},
      {INDEX_DrvStretchBltROP, ToPfn(&OEMStretchBltROP)},
      {INDEX_DrvPlgBlt, ToPfn(&OEMPlgBlt)},
      {INDEX_DrvTransparentBlt, ToPfn(&OEMTransparentBlt)},
      {INDEX_DrvAlphaBlend, ToPfn(&OEMAlphaBlend)},
      {INDEX_DrvGradientFill, ToPfn(&OEMGradientFill)},
  };
  return table;
}

// The result can be null for a valid pdevobj too, when no plug-in device has been attached to it;
// callers have to test it.
POEMPDEV PdevOf(PDEVOBJ pdevobj) {
  return pdevobj == nullptr ? nullptr : static_cast<POEMPDEV>(pdevobj->pdevOEM);
}

// The device handle GDI passes to the hooks is the driver core's PDEVOBJ, so a cast is enough to
// reach the plug-in's part.
POEMPDEV PdevOf(DHPDEV dhpdev) {
  return PdevOf(reinterpret_cast<PDEVOBJ>(dhpdev));
}

// Goes from surface to device handle to plug-in device. A null at any of these steps comes out as
// null, which CoreEntry reports, so the hooks need no tests of their own.
POEMPDEV PdevOf(SURFOBJ* pso) {
  return pso == nullptr ? nullptr : PdevOf(pso->dhpdev);
}

// Cuts a long name to kPrinterNameChars - 1 characters: a limit of 4 would keep "Fax" of "Fax2". A
// null name is stored as an empty one.
void SetPrinterName(OEMPDEV& pdev, LPCWSTR pszName) {
  size_t n = 0;
  if (pszName != nullptr) {
    while (n < kPrinterNameChars - 1 && pszName[n] != 0) ++n;
    std::copy(pszName, pszName + n, pdev.szPrinterName);
  }
  // n is at most kPrinterNameChars - 1, so the terminator always fits. Characters of an earlier,
  // longer name may remain behind it.
  pdev.szPrinterName[n] = 0;
}

// The device owns its controller. Clearing the pointer makes a second call harmless, since
// deleting null does nothing.
void DestroyController(OEMPDEV& pdev) {
  delete pdev.pCorvoFax;
  pdev.pCorvoFax = nullptr;
}

// Reports success without looking up the device, so it gives the same answer when no device or
// core entry exists, and it leaves the brush object untouched.
BOOL OEMRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  ZU_LOG_FUNCTION(u"OEMRealizeBrush");
  return TRUE;
}

ULONG OEMDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgbColor, ULONG* pulDither) {
  ZU_LOG_FUNCTION(u"OEMDitherColor");
  auto pfn = CoreEntry<PFN_DrvDitherColor>(zuLog, PdevOf(dhpdev), kDitherColor);
  // On the fallback path pulDither is not written; the return value alone tells the caller what to
  // do.
  return pfn ? pfn(dhpdev, iMode, rgbColor, pulDither) : kDitherFallback;
}

BOOL OEMCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc) {
  ZU_LOG_FUNCTION(u"OEMCopyBits");
  // The device is taken from the destination. The source may be a plain bitmap that does not
  // belong to this device, so it must not be used for the lookup.
  auto pfn = CoreEntry<PFN_DrvCopyBits>(zuLog, PdevOf(psoDst), kCopyBits);
  return pfn ? pfn(psoDst, psoSrc, pco, pxlo, prclDst, pptlSrc) : FALSE;
}

BOOL OEMBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  ZU_LOG_FUNCTION(u"OEMBitBlt");
  // psoSrc and psoMask may be null for operations that need no source or mask, which is another
  // reason to look up the device through the target.
  auto pfn = CoreEntry<PFN_DrvBitBlt>(zuLog, PdevOf(psoTrg), kBitBlt);
  return pfn ? pfn(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4) : FALSE;
}

BOOL OEMStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  ZU_LOG_FUNCTION(u"OEMStretchBlt");
  auto pfn = CoreEntry<PFN_DrvStretchBlt>(zuLog, PdevOf(psoDest), kStretchBlt);
  return pfn ? pfn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode) : FALSE;
}

BOOL OEMTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  ZU_LOG_FUNCTION(u"OEMTextOut");
  auto pfn = CoreEntry<PFN_DrvTextOut>(zuLog, PdevOf(pso), kTextOut);
  return pfn ? pfn(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix) : FALSE;
}

BOOL OEMStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  // The path, clip and brush objects are only passed through. Enumerating the path here would move
  // its position before the core reads it.
  ZU_LOG_FUNCTION(u"OEMStrokePath");
  auto pfn = CoreEntry<PFN_DrvStrokePath>(zuLog, PdevOf(pso), kStrokePath);
  return pfn ? pfn(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix) : FALSE;
}

BOOL OEMFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  ZU_LOG_FUNCTION(u"OEMFillPath");
  auto pfn = CoreEntry<PFN_DrvFillPath>(zuLog, PdevOf(pso), kFillPath);
  return pfn ? pfn(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions) : FALSE;
}

BOOL OEMStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  ZU_LOG_FUNCTION(u"OEMStrokeAndFillPath");
  auto pfn = CoreEntry<PFN_DrvStrokeAndFillPath>(zuLog, PdevOf(pso), kStrokeAndFillPath);
  return pfn ? pfn(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions) : FALSE;
}

BOOL OEMPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  ZU_LOG_FUNCTION(u"OEMPaint");
  auto pfn = CoreEntry<PFN_DrvPaint>(zuLog, PdevOf(pso), kPaint);
  return pfn ? pfn(pso, pco, pbo, pptlBrushOrg, mix) : FALSE;
}

BOOL OEMLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  ZU_LOG_FUNCTION(u"OEMLineTo");
  auto pfn = CoreEntry<PFN_DrvLineTo>(zuLog, PdevOf(pso), kLineTo);
  return pfn ? pfn(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix) : FALSE;
}

BOOL OEMSendPage(SURFOBJ* pso) {
  ZU_LOG_FUNCTION(u"OEMSendPage");
  // FALSE tells GDI that the page was not sent; the hook does nothing else with the page.
  auto pfn = CoreEntry<PFN_DrvSendPage>(zuLog, PdevOf(pso), kSendPage);
  return pfn ? pfn(pso) : FALSE;
}

BOOL OEMNextBand(SURFOBJ* pso, POINTL* pptl) {
  ZU_LOG_FUNCTION(u"OEMNextBand");
  // pptl is an output the core fills with the next band's position; without a core function it
  // stays as the caller left it.
  auto pfn = CoreEntry<PFN_DrvNextBand>(zuLog, PdevOf(pso), kNextBand);
  return pfn ? pfn(pso, pptl) : FALSE;
}

BOOL OEMStartBanding(SURFOBJ* pso, POINTL* pptl) {
  ZU_LOG_FUNCTION(u"OEMStartBanding");
  auto pfn = CoreEntry<PFN_DrvStartBanding>(zuLog, PdevOf(pso), kStartBanding);
  return pfn ? pfn(pso, pptl) : FALSE;
}

IFIMETRICS* OEMQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  ZU_LOG_FUNCTION(u"OEMQueryFont");
  // Font queries come with a device handle and no surface, so the lookup starts one step later
  // than in the drawing hooks.
  auto pfn = CoreEntry<PFN_DrvQueryFont>(zuLog, PdevOf(dhpdev), kQueryFont);
  return pfn ? pfn(dhpdev, iFile, iFace, pid) : nullptr;
}

void* OEMQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  ZU_LOG_FUNCTION(u"OEMQueryFontTree");
  auto pfn = CoreEntry<PFN_DrvQueryFontTree>(zuLog, PdevOf(dhpdev), kQueryFontTree);
  return pfn ? pfn(dhpdev, iFile, iFace, iMode, pid) : nullptr;
}

LONG OEMQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, void* pv, ULONG cjSize) {
  ZU_LOG_FUNCTION(u"OEMQueryFontData");
  auto pfn = CoreEntry<PFN_DrvQueryFontData>(zuLog, PdevOf(dhpdev), kQueryFontData);
  // DDI_ERROR is an unsigned value with all bits set, and the cast turns it into -1 for the signed
  // result. 0 would not do as the failure value, because it can be a valid size.
  return pfn ? pfn(dhpdev, pfo, iMode, hg, pgd, pv, cjSize) : static_cast<LONG>(DDI_ERROR);
}

BOOL OEMQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, void* pvWidths, ULONG cGlyphs) {
  ZU_LOG_FUNCTION(u"OEMQueryAdvanceWidths");
  auto pfn = CoreEntry<PFN_DrvQueryAdvanceWidths>(zuLog, PdevOf(dhpdev), kQueryAdvanceWidths);
  return pfn ? pfn(dhpdev, pfo, iMode, phg, pvWidths, cGlyphs) : FALSE;
}

ULONG OEMFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, void* pvIn, ULONG cjOut, void* pvOut) {
  ZU_LOG_FUNCTION(u"OEMFontManagement");
  // Takes a surface, unlike the font queries around it, so a null pso ends in DDI_ERROR without
  // reaching the core.
  auto pfn = CoreEntry<PFN_DrvFontManagement>(zuLog, PdevOf(pso), kFontManagement);
  return pfn ? pfn(pso, pfo, iMode, cjIn, pvIn, cjOut, pvOut) : DDI_ERROR;
}

ULONG OEMGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  ZU_LOG_FUNCTION(u"OEMGetGlyphMode");
  auto pfn = CoreEntry<PFN_DrvGetGlyphMode>(zuLog, PdevOf(dhpdev), kGetGlyphMode);
  return pfn ? pfn(dhpdev, pfo) : kGlyphModeFallback;
}

BOOL OEMStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  ZU_LOG_FUNCTION(u"OEMStretchBltROP");
  // Has its own position and type, apart from kStretchBlt: the core's function takes a brush and a
  // raster operation as well.
  auto pfn = CoreEntry<PFN_DrvStretchBltROP>(zuLog, PdevOf(psoDest), kStretchBltROP);
  return pfn ? pfn(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4)
             : FALSE;
}

BOOL OEMPlgBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  ZU_LOG_FUNCTION(u"OEMPlgBlt");
  auto pfn = CoreEntry<PFN_DrvPlgBlt>(zuLog, PdevOf(psoDst), kPlgBlt);
  return pfn ? pfn(psoDst, psoSrc, psoMask, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode) : FALSE;
}

BOOL OEMTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                       RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  ZU_LOG_FUNCTION(u"OEMTransparentBlt");
  auto pfn = CoreEntry<PFN_DrvTransparentBlt>(zuLog, PdevOf(psoDst), kTransparentBlt);
  return pfn ? pfn(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved) : FALSE;
}

BOOL OEMAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  ZU_LOG_FUNCTION(u"OEMAlphaBlend");
  auto pfn = CoreEntry<PFN_DrvAlphaBlend>(zuLog, PdevOf(psoDest), kAlphaBlend);
  return pfn ? pfn(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj) : FALSE;
}

BOOL OEMGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, void* pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  ZU_LOG_FUNCTION(u"OEMGradientFill");
  // The vertex and mesh arrays go on with their counts, unread and unchecked; their validity is a
  // matter between GDI and the core.
  auto pfn = CoreEntry<PFN_DrvGradientFill>(zuLog, PdevOf(psoDest), kGradientFill);
  return pfn ? pfn(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode) : FALSE;
}

}  // namespace ZuPlugin
