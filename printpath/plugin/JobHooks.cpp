// The four hooks that carry the fax job: StartDoc starts it, the settings escape fills it, StartPage starts each
// page and EndDoc sends it.
#include <cstring>
#include <memory>

#include "foundation/logging/Logging.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/kernel/Kernel.h"
#include "printpath/faxmanager/FaxPageConverter.h"
#include "printpath/plugin/DdiHooks.h"
#include "printpath/plugin/OemDevMode.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuPlugin {
namespace {

// Indexed by the private DEVMODE's dwQualityIndex, so the default index 1 gives 2580 and the
// largest, 3, gives 12900. Adding or removing an entry calls for the same change to
// kMaxQualityIndex.
constexpr LONG kQualityFactors[] = {257, 2580, 6450, 12900};
// With a pause of 500 ms between look-ups this leaves room for about 20 repeats, fewer when the
// look-ups themselves take long.
constexpr DWORD kStatusLookupMs = 10000;
constexpr DWORD kStatusRetryMs = 500;
constexpr DWORD kOrientationBytes = 260;

// What the trace lines show of a pointer.
int Id(const void* p) {
  // On a 64-bit system only the low 32 bits survive, enough to match trace lines with each other
  // but not to get the pointer back.
  return static_cast<int>(reinterpret_cast<intptr_t>(p));
}

std::u16string SettingsText(const ZuFax::IFax& fax) {
  std::u16string wsText;
  fax.Serialize(wsText);
  return wsText;
}

// A new job controller whose page store converts with the system's staged page conversion.
ZuFax::IFax* NewController() {
  // The object has to be a CCorvoFax: ImageProcessing casts the PDEV's controller back to that
  // type to reach the page buffer. The callers store the result in the PDEV, which owns it until
  // DestroyController.
  auto* pFax = new ZuFax::CCorvoFax();
  pFax->GetImagePipe().SetPageConversion(std::make_unique<ZuFax::CFaxPageConverter>());
  return pFax;
}

// pos is a HookPosition, not a DDI index: DrvStartDoc is row 14 here but function index 35. Pfn
// must be the signature belonging to that row, since the cast checks nothing. Null comes back for
// a missing PDEV or a function the driver core lacks, so callers test before calling.
template <class Pfn>
Pfn CoreEntry(POEMPDEV pdev, size_t pos) {
  return pdev == nullptr ? nullptr : FromPfn<Pfn>(pdev->pfnUnidrv[pos]);
}

// The copies, colour and quality of the device object's DEVMODE.
void RecordJobAttributes(ZuLogging::CLogFunction& zuLog, ZuFax::IFax& fax, PDEVOBJ pdevobj) {
  if (const DEVMODEW* pdm = pdevobj->pPublicDM) {
    fax.SetCopies(static_cast<DWORD>(pdm->dmCopies));
    // 1 and 2 are the DEVMODE's monochrome and colour values; with anything else the controller
    // keeps the colour setting it has.
    if (pdm->dmColor == 1) {
      ZU_LOG(ZuLogging::kLogInfo, u"Monochrome");
      fax.SetColor(false);
    } else if (pdm->dmColor == 2) {
      fax.SetColor(true);
      ZU_LOG(ZuLogging::kLogInfo, u"Color");
    }
  }
  if (auto* pOemDM = static_cast<const OEMDEV*>(pdevobj->pOEMDM)) {
    // An index past the table leaves the controller's quality factor as it was.
    if (pOemDM->dwQualityIndex < std::size(kQualityFactors)) fax.SetQualityFactor(kQualityFactors[pOemDM->dwQualityIndex]);
  }
  ZU_LOG(ZuLogging::kLogInfo, u"OEMStartDoc: m_lQfactor = %ld\r\n", fax.GetQualityFactor());
}

// Keeps the last surface's stride and width beside the current ones. A stride of 0 marks a
// controller that has seen no surface yet, and then both pairs get the same values. With strides
// 216 and then 432, the first call records 216 as previous and current, the second 216 as previous
// and 432 as current. The old values must be read before the setters at the end overwrite them.
void RecordSurface(ZuFax::IFax& fax, const SURFOBJ& so) {
  const DWORD dwStride = static_cast<DWORD>(so.lDelta);
  const DWORD dwWidth = static_cast<DWORD>(so.sizlBitmap.cx);
  if (fax.GetScanLineStride() != 0) {
    fax.SetPreviousScanLineStride(fax.GetScanLineStride());
    fax.SetPreviousPageWidth(fax.GetPageWidth());
  } else {
    fax.SetPreviousScanLineStride(dwStride);
    fax.SetPreviousPageWidth(dwWidth);
  }
  fax.SetScanLineStride(dwStride);
  fax.SetPageWidth(dwWidth);
}

// The job as the status channel lists it, when the record came without recipients. The look-ups repeat for 10 s
// after the first answer, measured as elapsed ticks so that a wrap of the tick count does not end them early or
// keep them going.
void LookUpStatusChannel(ZuLogging::CLogFunction& zuLog, OEMPDEV& pdev) {
  auto pChannel = std::make_unique<ZuDovecastStatus::CFaxStatusNotification>(pdev.szPrinterName);
  auto pFresh = std::make_unique<ZuDovecastBusinessLogicLib::CDovecastSettingsInfo>();
  bool bFound = pChannel->UpdateFaxStatus(*pdev.pCorvoFax, *pFresh, false);
  const DWORD dwStart = GetTickCount();
  // The unsigned difference holds across a wrap: from 0xFFFFF000 to 0x00000400 it is 0x1400, or
  // 5120 ms, so the loop goes on.
  while (!bFound && GetTickCount() - dwStart < kStatusLookupMs) {
    Sleep(kStatusRetryMs);
    bFound = pChannel->UpdateFaxStatus(*pdev.pCorvoFax, *pFresh, false);
  }
  if (bFound) {
    ZU_LOG(ZuLogging::kLogInfo, u"OEMEndDoc: the status channel lists the job");
    // Assigns just the settings part of the controller; its job and page state stay. Without a
    // match nothing is copied here, and OEMEndDoc tests the recipients again afterwards.
    static_cast<ZuDovecastBusinessLogicLib::CDovecastSettingsInfo&>(*pdev.pCorvoFax) = *pFresh;
  } else {
    ZU_LOG(ZuLogging::kLogWarning, u"OEMEndDoc: the status channel does not list the job");
  }
}

}  // namespace

// Makes sure there is a controller, records the DEVMODE and surface in it, opens the job and then
// hands the call to the driver core. A controller may already be there, made by an earlier
// settings escape or moved over by ResetPDEV; it keeps the names it holds, as they are filled in
// just for one made here.
BOOL OEMStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  ZU_LOG_FUNCTION(u"OEMStartDoc");
  POEMPDEV pdev = PdevOf(pso);
  if (pdev == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"no plug-in device");
    return FALSE;
  }
  PDEVOBJ pdevobj = reinterpret_cast<PDEVOBJ>(pso->dhpdev);
  if (pdev->pCorvoFax == nullptr) {
    ZU_LOG(ZuLogging::kLogInfo, u"OEMStartDoc: pCorvoFax is NULL. Allocating object\r\n");
    pdev->pCorvoFax = NewController();
    ZU_LOG(ZuLogging::kLogInfo, u"OEMStartDoc: poempdev->szPrinterName=%s", pdev->szPrinterName);
    ZU_LOG(ZuLogging::kLogInfo, u"OEMStartDoc: dwJobId=%d, pwszDocName=%s", dwJobId,
           pwszDocName ? pwszDocName : u"");
    pdev->pCorvoFax->m_wsPrinterName = pdev->szPrinterName;
    pdev->pCorvoFax->m_wsDocumentName = pwszDocName ? pwszDocName : u"";
  }
  ZuFax::IFax& fax = *pdev->pCorvoFax;
  if (dwJobId != 0) fax.m_dwJobId = dwJobId;
  ZU_LOG(ZuLogging::kLogInfo, u"OEMStartDoc: pso=%d, poempdev=%d, CorvoFax=%s", Id(pso), Id(pdev),
         SettingsText(fax).c_str());
  ZU_LOG(ZuLogging::kLogInfo, u"pCorvoFax->m_wsPrinterName is: %s", fax.m_wsPrinterName.c_str());
  RecordJobAttributes(zuLog, fax, pdevobj);
  RecordSurface(fax, *pso);
  // Without a job id neither the output cache nor the document is started, but the driver core is
  // still called. The cache location has to be set up before StartDocument; if that fails, the
  // controller is cancelled and destroyed and the driver core never sees the document.
  if (dwJobId != 0) {
    if (FAILED(fax.InitializeOutputCacheLocation())) {
      ZU_LOG(ZuLogging::kLogError, u"OEMStartDocument: Returned failure from InitializeOutputCacheLocation\r\n");
      fax.CancelCurrentJob();
      DestroyController(*pdev);
      return FALSE;
    }
    fax.StartDocument();
  }
  auto pfn = CoreEntry<PFN_DrvStartDoc>(pdev, kStartDoc);
  if (pfn == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"the driver core has no DrvStartDoc");
    return FALSE;
  }
  return pfn(pso, pwszDocName, dwJobId);
}

// Picks the job settings out of the kSettingsEscape call and passes every escape, that one
// included, on to the driver core. The settings may arrive before OEMStartDoc, so a controller is
// made here when none exists.
ULONG OEMEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, void* pvIn, ULONG cjOut, void* pvOut) {
  ZU_LOG_FUNCTION(u"OEMEscape");
  POEMPDEV pdev = PdevOf(pso);
  if (pdev == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"no plug-in device");
    return DDI_ERROR;
  }
  if (iEsc == kSettingsEscape && pvIn != nullptr) {
    if (pdev->pCorvoFax == nullptr) pdev->pCorvoFax = NewController();
    // The text ends at its zero or at the caller's size, whichever comes first.
    std::u16string wsText(cjIn / sizeof(char16_t), u'\0');
    // The division rounds down, so 7 bytes give 3 characters and an odd last byte is dropped.
    // Copying bytes also spares pvIn from having to be aligned for char16_t.
    if (!wsText.empty()) std::memcpy(wsText.data(), pvIn, wsText.size() * sizeof(char16_t));
    // Cuts the string at its first zero; without one, the string's own terminator ends the count
    // inside the buffer.
    wsText.resize(std::char_traits<char16_t>::length(wsText.c_str()));
    ZU_LOG(ZuLogging::kLogInfo, u"OEMEscape: Escape string is %s", wsText.c_str());
    // Read whole or not at all: a text that fails half-way must not leave half a record behind.
    ZuDovecastBusinessLogicLib::CDovecastSettingsInfo settings;
    if (settings.Deserialize(wsText)) {
      // Replaces the settings part alone, so pages and job state already in the controller survive
      // a later settings escape.
      static_cast<ZuDovecastBusinessLogicLib::CDovecastSettingsInfo&>(*pdev->pCorvoFax) = settings;
    } else {
      ZU_LOG(ZuLogging::kLogError, u"OEMEscape: Failed to deserialize escape string");
    }
    ZU_LOG(ZuLogging::kLogInfo, u"OEMEscape: pso=%d, poempdev=%d, CorvoFax=%s", Id(pso), Id(pdev),
           SettingsText(*pdev->pCorvoFax).c_str());
  }
  auto pfn = CoreEntry<PFN_DrvEscape>(pdev, kEscape);
  if (pfn == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"the driver core has no DrvEscape");
    return DDI_ERROR;
  }
  return pfn(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

// Asks the driver core for the orientation, starts the page in the controller and then calls the
// core's own DrvStartPage. If the orientation cannot be read, neither of the two starts happens.
BOOL OEMStartPage(SURFOBJ* pso) {
  ZU_LOG_FUNCTION(u"OEMStartPage");
  POEMPDEV pdev = PdevOf(pso);
  if (pdev == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"no plug-in device");
    return FALSE;
  }
  if (pdev->pCorvoFax == nullptr) {
    ZU_LOG(ZuLogging::kLogInfo, u"OEMStartPage: pCorvoFax is NULL. Allocating object\r\n");
    pdev->pCorvoFax = NewController();
  }
  ZU_LOG(ZuLogging::kLogInfo, u"OEMStartPage: pso=%d, poempdev=%d, CorvoFax=%s", Id(pso), Id(pdev),
         SettingsText(*pdev->pCorvoFax).c_str());
  char szOrientation[kOrientationBytes] = {};
  DWORD cbNeeded = 0;
  DWORD dwOptions = 0;
  // The helper is the pointer EnablePDEV took from the plug-in object; it is null when no driver
  // interface had been published by then, which counts as a failed query.
  const HRESULT hr = pdev->pOEMHelp == nullptr
                         ? E_FAIL
                         : pdev->pOEMHelp->DrvGetDriverSetting(pso->dhpdev, "Orientation", szOrientation,
                                                               sizeof szOrientation, &cbNeeded, &dwOptions);
  if (hr != S_OK) {
    ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::RetrieveJobparameters -> Could not retrieve Orientation. Return Failure");
    return FALSE;
  }
  // Only the first letter counts: anything that does not begin with a capital L, an empty answer
  // included, is portrait.
  const bool bLandscape = szOrientation[0] == 'L';
  ZU_LOG(ZuLogging::kLogInfo, bLandscape ? u"Landscape orientation" : u"Portrait orientation");
  pdev->pCorvoFax->StartPage(bLandscape ? 1 : 0, 0);
  auto pfn = CoreEntry<PFN_DrvStartPage>(pdev, kStartPage);
  if (pfn == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"the driver core has no DrvStartPage");
    return FALSE;
  }
  return pfn(pso);
}

// Decides whether the document is sent, ends the controller either way, and calls the driver
// core's DrvEndDoc for a document that went through EndDocument.
BOOL OEMEndDoc(SURFOBJ* pso, FLONG fl) {
  ZU_LOG_FUNCTION(u"OEMEndDoc");
  POEMPDEV pdev = PdevOf(pso);
  if (pdev == nullptr || pdev->pCorvoFax == nullptr) return FALSE;
  ZuFax::IFax& fax = *pdev->pCorvoFax;
  std::u16string wsModel;
  // Comes ahead of the status look-up and EndDocument; a printer without this value goes on with
  // the product folder unchanged.
  if (ZuUtils::CPrintUtils::GetPrinterDataValue(pdev->szPrinterName, u"PrinterDriverData", u"PrintModelName",
                                                wsModel) == ERROR_SUCCESS) {
    ZuUtils::CSxSConfig::SetSxSProductFolder(wsModel);
  }
  ZU_LOG(ZuLogging::kLogInfo, u"OEMEndDoc: pso=%d, poempdev=%d, CorvoFax=%s", Id(pso), Id(pdev),
         SettingsText(fax).c_str());
  // An aborted document is never faxed: it ends as one that is not sent.
  const bool bAborted = (fl & ED_ABORTDOC) != 0;
  if (bAborted) ZU_LOG(ZuLogging::kLogWarning, u"OEMEndDoc: the document was aborted");
  // Skipped for an aborted document, which would otherwise hold up the caller for 10 seconds or
  // more for nothing.
  if (!bAborted && fax.m_vRecipients.empty()) LookUpStatusChannel(zuLog, *pdev);
  // The recipients are tested again because the look-up may have just filled them in.
  if (bAborted || fax.m_bJobCancel != 0 || fax.m_vRecipients.empty()) {
    fax.CancelCurrentJob();
    DestroyController(*pdev);
    return FALSE;
  }
  const HRESULT hr = fax.EndDocument();
  ZU_LOG(ZuLogging::kLogInfo, u"OEMEndDoc: EndDocument returned 0x%08X", hr);
  // Read a second time, as the flag can change while EndDocument runs. The HRESULT is only logged;
  // the return value comes from the driver core.
  if (fax.m_bJobCancel != 0) fax.CancelCurrentJob();
  // The reference fax is dead from here on, so nothing below may use it.
  DestroyController(*pdev);
  auto pfn = CoreEntry<PFN_DrvEndDoc>(pdev, kEndDoc);
  if (pfn == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"the driver core has no DrvEndDoc");
    return FALSE;
  }
  return pfn(pso, fl);
}

}  // namespace ZuPlugin
