// The scan page of the send dialog: the scanner of the queue's own device among the local scanners, the notice
// about a glass larger than a fax page, the scan on the mediator's command thread and its cancel, and the image
// strip with the scanned pages.
#include <new>

#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"
#include "senddialog/mediator/DovecastDialogEXECommand.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/main/ImageStrip.h"
#include "senddialog/scan/FaxScan.h"

// Picks one entry from the mediator's list of local scan devices by comparing names with the
// product's make and model, then scans with it and shows the result. The check and the device list
// fill the same members: the device names, the match count and the last matching name. A single
// match stays a name until ResolveChosenScanner turns it into a position, which the scan and the
// glass check need. ScanDocuments stores the options in the mediator and queues a command;
// AcquireImages does the scan and adds its files to the dialog state, from which the strip is
// built. AcquireImages and CancelScan share a mutex, a cancel flag and the page counts.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

using ZuUISeparation::CControl;
using ZuUISeparation::CDataHolder;

constexpr INT kItemSelectOk = 1;
constexpr INT kItemSelectCancel = 2;
constexpr INT kItemImageStrip = 28009;
constexpr INT kItemScannerList = 28050;
constexpr INT kItemProgressCancel = 28053;
constexpr INT kItemProgressText = 28054;
constexpr INT kItemSelectTitle = 28117;
constexpr DWORD kTargetScanEnd = 28052;
constexpr DWORD kTargetImageStrip = 28112;

// One text control of the notice: the control's number, the string's number and the default text
// handed to GetLocalizedString with it.
struct NoticeItem {
  INT nItem;
  UINT uText;
  const char16_t* pszDefault;
};

// The built-in defaults are the string table's older texts.
constexpr NoticeItem kNoticeItems[] = {
    {37001, 38001, u"Notice:"},
    {37002, 38002,
     u"The printer that you are using contains a B4 size scan glass which is larger than the allowed size for fax "
     u"pages. The images that you import will therefore need to be cropped to fit the document size that you are "
     u"using. Position your images according to the guides as seen on the left."},
    {37003, 38003, u"Do not show this notice again."},
    {37005, 38004, u"Ok"},
};

// Returns a raw allocation holding the values in the given order. The callers here pass it
// straight to SetDataHolder and do not delete it.
CDataHolder* Holder(std::initializer_list<std::u16string> values) {
  auto* pHolder = new CDataHolder;
  for (const auto& ws : values) pHolder->AddValue(ws, 0);
  return pHolder;
}

// Sets the pairs in list order. The control is not tested for null, so each caller has to do that
// first.
void Mark(CControl* pItem, std::initializer_list<std::pair<INT, INT>> properties) {
  for (const auto& [nProperty, nValue] : properties) pItem->SetProperty(nProperty, nValue);
}

// The scan devices that are the model, else those that contain it.
std::vector<std::u16string> MatchingNames(const std::vector<std::u16string>& devices, const std::u16string& wsModel) {
  std::vector<std::u16string> matches;
  for (const auto& ws : devices)
    if (ws == wsModel) matches.push_back(ws);
  // Only without an exact match does a partial one count. For the model "X 100", the devices "X
  // 100" and "X 100 fax" give the first alone, while "X 100 a" and "X 100 b" give both. Upper and
  // lower case must agree.
  if (matches.empty())
    for (const auto& ws : devices)
      if (ws.find(wsModel) != std::u16string::npos) matches.push_back(ws);
  return matches;
}

}  // namespace

// Replaces the device list, so a position found in the former list no longer holds. The mediator's
// order is kept because a position in this list is later passed as the scanner index to
// LoadSelectedDevice. After a cancelled scan the call can block for 3.5 seconds in
// GetScanDeviceNames.
void CDovecastDialogUIColleague::RefillScanDevices(std::u16string& wsModel) {
  std::list<std::u16string> names;
  GetDovecastDialogMediator()->GetScanDeviceNames(names);
  m_vScanDevices.assign(names.begin(), names.end());
  wsModel = GetDovecastDialogMediator()->GetProductMakeAndModel();
}

// Returns true when the scanner is not settled, that is with no match or with several; the match
// count tells the two apart. The chosen name is the last match and therefore says something
// definite only when the count is 1.
bool CDovecastDialogUIColleague::CheckScanner() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::CheckScanner");
  std::u16string wsModel;
  RefillScanDevices(wsModel);
  m_dwScannerMatchCount = 0;
  for (const auto& ws : MatchingNames(m_vScanDevices, wsModel)) {
    m_wsChosenScannerName = ws;
    ++m_dwScannerMatchCount;
  }
  return m_dwScannerMatchCount != 1;
}

void CDovecastDialogUIColleague::Handle_SC_Check_Scanner() {
  if (!CheckScanner())
    RaiseAction(84);
  else if (m_dwScannerMatchCount > 0)
    RaiseAction(77);
  else
    ShowScannerNotFound();
}

// The suppressed flag is tested first, so a notice turned off also saves opening the scanner. The
// chosen scanner is then not resolved here but in Handle_SC_Scan_Image.
void CDovecastDialogUIColleague::Handle_SC_Large_Glass() {
  if (!State().m_bScanNoticeSuppressed && IsLargeGlass())
    RaiseAction(89);
  else
    State().SaveScanSettings();
}

void CDovecastDialogUIColleague::ShowScannerNotFound() {
  std::u16string wsCaption, wsMessage;
  GetDovecastDialogMediator()->GetLocalizedString(29083, u"Select Scan Device", wsCaption);
  GetDovecastDialogMediator()->GetLocalizedString(29188, u"Unable to locate scanner.", wsMessage);
  RaiseActionWithId(82, kTargetMessages);
  SendMessageCommand(wsCaption, wsMessage, kTargetMessages, false, 113);
}

// Returns true only when several scanners match and the list has been filled for a choice. False
// covers no match, a single match, a missing list control and failed memory, so
// Handle_SC_Load_Devices goes on to read the match count.
bool CDovecastDialogUIColleague::InitializeScanDevicesData() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::InitializeScanDevicesData");
  std::u16string wsModel;
  RefillScanDevices(wsModel);
  CControl* pList = FindControl(kItemScannerList);
  if (!pList) {
    m_nSelectedScannerIndex = -1;
    return false;
  }
  m_dwScannerMatchCount = 0;
  auto* pHolder = new (std::nothrow) CDataHolder;
  if (!pHolder) return false;
  for (const auto& ws : MatchingNames(m_vScanDevices, wsModel)) {
    pHolder->AddValue(ws, 0);
    m_wsChosenScannerName = ws;
    ++m_dwScannerMatchCount;
  }
  // The holder reaches the list control only when there are several matches; on the earlier ways
  // out it is still owned here and must be deleted.
  if (m_dwScannerMatchCount == 0) {
    delete pHolder;
    return false;
  }
  auto& mediator = *GetDovecastDialogMediator();
  std::u16string wsCancel, wsOk, wsTitle;
  mediator.GetLocalizedString(29138, u"Cancel", wsCancel);
  mediator.GetLocalizedString(29034, u"Ok", wsOk);
  mediator.GetLocalizedString(29083, u"Select Scan Device", wsTitle);
  if (CControl* pItem = FindControl(kItemSelectCancel)) {
    SetDataHolder(pItem, Holder({wsCancel}));
    Mark(pItem, {{9, 1}, {5, 1}, {7, 1}});
  }
  if (CControl* pItem = FindControl(kItemSelectOk)) {
    SetDataHolder(pItem, Holder({wsOk}));
    Mark(pItem, {{9, 1}, {5, 1}, {7, 1}});
  }
  if (CControl* pItem = FindControl(kItemSelectTitle)) {
    SetDataHolder(pItem, Holder({wsTitle}));
    pItem->SetProperty(9, 1);
  }
  if (m_dwScannerMatchCount == 1) {
    // A mark that a scanner is chosen; its position is looked up when the scan starts.
    m_nSelectedScannerIndex = 1;
    delete pHolder;
    return false;
  }
  Mark(pList, {{9, 1}, {5, 1}, {7, 1}});
  SetDataHolder(pList, pHolder);
  return true;
}

void CDovecastDialogUIColleague::Handle_SC_Load_Devices() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_SC_Load_Devices");
  if (InitializeScanDevicesData())
    SyncFrontEnds();
  else if (m_dwScannerMatchCount >= 1)
    RaiseActionWithId(80, kTargetScanSelection, 1);
  else
    ShowScannerNotFound();
}

// The first equal name wins. A name not in the list gives the list's size, one past the last valid
// position: 3 for a list of three.
INT CDovecastDialogUIColleague::LookupDeviceName(const std::u16string& wsName) const {
  for (size_t i = 0; i < m_vScanDevices.size(); ++i)
    if (m_vScanDevices[i] == wsName) return static_cast<INT>(i);
  return static_cast<INT>(m_vScanDevices.size());
}

void CDovecastDialogUIColleague::Handle_SC_Scan_Device_Selected() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_SC_Scan_Device_Selected");
  CControl* pList = FindControl(kItemScannerList);
  if (!pList) {
    RaiseActionWithId(81, kTargetScanSelection, 1);
    return;
  }
  const INT nRow = pList->GetProperty(3);
  m_nSelectedScannerIndex = nRow;
  // The list shows only the matches, so its row is not a position among all devices. With devices
  // A, B and C of which B and C match, row 1 is C, whose scanner index is 2. The name comes from
  // the control's input or, if that is empty, from the row in its data holder.
  if (m_dwScannerMatchCount > 1) {
    std::u16string wsName;
    pList->GetInput().GetValue(wsName, 0);
    if (wsName.empty() && pList->GetDataHolder()) pList->GetDataHolder()->GetValue(wsName, nRow);
    m_nSelectedScannerIndex = LookupDeviceName(wsName);
  }
  RaiseActionWithId(81, kTargetScanSelection, 3);
}

// Works once for each single match: setting the count to 0 makes a second call leave the index
// alone. The glass check and the scan both call it, and whichever comes first does the lookup.
// With several matches the index was already set by the selection.
void CDovecastDialogUIColleague::ResolveChosenScanner() {
  if (m_dwScannerMatchCount != 1) return;
  m_nSelectedScannerIndex = LookupDeviceName(m_wsChosenScannerName);
  m_dwScannerMatchCount = 0;
}

// The page count so far is passed as the first page number, so with 3 pages counted the new scan's
// numbering starts from 3 and does not begin again.
void CDovecastDialogUIColleague::Handle_SC_Scan_Image() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_SC_Scan_Image");
  ResolveChosenScanner();
  ScanDocuments(0, m_dwPageCount.load(), static_cast<DWORD>(m_nSelectedScannerIndex));
}

// A return of 0 means that the scan is queued, not that it has ended.
DWORD CDovecastDialogUIColleague::ScanDocuments(BYTE bFlag, DWORD dwFirstPage, DWORD dwScannerIndex) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::ScanDocuments");
  CDovecastSettingsInfo settings;
  settings = State().m_Settings;
  // CancelScan compares the page count with this value to tell whether the scan's pages have
  // already been counted.
  m_dwPageCountAtScanStart = m_dwPageCount.load();
  // A cancel that came after the last scan had ended is not this scan's.
  m_bScanCancelled = false;
  // The options must be stored before the command is queued, because ScanPages reads them from the
  // mediator when the scan runs.
  GetDovecastDialogMediator()->SetScanOptions(bFlag, dwFirstPage, static_cast<INT>(dwScannerIndex),
                                              settings.GetAiOFaxResolutionEnum());
  auto* pCommand = new (std::nothrow) CFaxScanDocumentsCommand(this);
  if (!pCommand) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to alloc memory for CFaxScanDocumentsCommand: %S", "out of memory");
    return ERROR_OUTOFMEMORY;
  }
  GetDovecastDialogMediator()->Queue(pCommand);
  return 0;
}

void CDovecastDialogUIColleague::AcquireImages() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::AcquireImages");
  CDovecastDialogMediator& mediator = *GetDovecastDialogMediator();
  m_vScanFiles.clear();
  // The scan runs without the lock. CancelScan takes the same mutex before it reaches the running
  // page source, so a lock held here would make a cancel wait until the scan was over.
  const HRESULT hr = mediator.ScanPages(m_vScanFiles);
  // From here on a cancel comes either wholly before, and its flag is seen below, or wholly after,
  // and it finds the pages already counted.
  std::lock_guard lock(m_ScanItemsMutex);
  // The flag is tested before the result, so a cancelled scan shows no error message, and its
  // files are neither added nor counted even if the scan succeeded.
  if (m_bScanCancelled.load()) {
    RaiseActionWithId(81, kTargetScanEnd, 3);
    m_bScanCancelled = false;
    return;
  }
  if (hr != S_OK) {
    std::u16string wsCaption, wsMessage;
    mediator.GetLocalizedString(29079, u"Scanning Document(s)", wsCaption);
    switch (hr) {
      case ZuFax::ZU_E_SCANNER_BUSY:
        mediator.GetLocalizedString(
            29173,
            u"The scanner is currently in use.  Please wait until your previous task is complete and then try  "
            u"scanning again.",
            wsMessage);
        break;
      case ZuFax::ZU_E_SCANNER_JAMMED:
        mediator.GetLocalizedString(29174,
                                    u"The scanner Automatic Document Feeder (ADF) is jammed.  Remove the paper jam, "
                                    u"insert the pages to scan into the ADF and try again.",
                                    wsMessage);
        break;
      case ZuFax::ZU_E_SCANNER_UNREACHABLE:
      case ZuFax::ZU_E_SCANNER_OFFLINE:
        mediator.GetLocalizedString(29175, u"Scanner Unreachable", wsMessage);
        break;
      // Also reached when ScanPages could not create the scan control and returned
      // ZU_E_SCAN_FAILED.
      default:
        mediator.GetLocalizedString(29176, u"An error occurred while scanning.", wsMessage);
        break;
    }
    RaiseActionWithId(81, kTargetScanEnd, 1);
    RaiseActionWithId(82, kTargetMessages);
    SendMessageCommand(wsCaption, wsMessage, kTargetMessages, false, 113);
    m_bScanCancelled = false;
    return;
  }
  // An emptied entry (a short last page) counts as a page, so the next scan's numbers follow on.
  CDovecastDialogState& state = State();
  // The member list holds this scan alone, the state's list collects the files of all scans. Three
  // entries with the last one empty add two files and raise the count by 3.
  for (const auto& ws : m_vScanFiles) {
    if (!ws.empty()) state.m_vScanFiles.push_back(ws);
    ++m_dwPageCount;
  }
  RaiseActionWithId(81, kTargetScanEnd, 1);
  RaiseActionWithId(86, kTargetMessages, 0);
  m_bScanCancelled = false;
}

void CDovecastDialogUIColleague::CancelScan() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::CancelScan");
  std::lock_guard lock(m_ScanItemsMutex);
  m_bScanCancelled = true;
  GetDovecastDialogMediator()->CancelRunningScan();
  const DWORD dwCount = m_dwPageCount.load();
  // While AcquireImages has not yet counted the pages, both counts are equal and nothing is taken
  // back. Otherwise both are set to one below the current count, so a repeated cancel changes
  // nothing more: a start of 2 and a count of 3 become 2 and 2.
  if (dwCount != m_dwPageCountAtScanStart.load() && dwCount >= 1) {
    m_dwPageCount = dwCount - 1;
    m_dwPageCountAtScanStart = dwCount - 1;
  }
  std::u16string wsText;
  GetDovecastDialogMediator()->GetLocalizedString(29183, u"The scan has been cancelled.", wsText);
  if (CControl* pItem = FindControl(kItemProgressText)) {
    SetDataHolder(pItem, Holder({wsText}));
    pItem->SetProperty(9, 1);
  }
  if (CControl* pItem = FindControl(kItemProgressCancel)) Mark(pItem, {{9, 1}, {5, 0}});
  SyncFrontEnds();
}

// Also puts the running text back where an earlier cancel had left its own text in the same
// control.
void CDovecastDialogUIColleague::Handle_SC_Initialize_Progress() {
  std::u16string wsText, wsCancel;
  GetDovecastDialogMediator()->GetLocalizedString(29079, u"Scanning Document(s)", wsText);
  GetDovecastDialogMediator()->GetLocalizedString(29124, u"Cancel", wsCancel);
  if (CControl* pItem = FindControl(kItemProgressText)) {
    SetDataHolder(pItem, Holder({wsText}));
    pItem->SetProperty(9, 1);
  }
  if (CControl* pItem = FindControl(kItemProgressCancel)) {
    SetDataHolder(pItem, Holder({wsCancel}));
    pItem->SetProperty(9, 1);
  }
  SyncFrontEnds();
}

// Opens the scanner through a control of its own, directly in the calling thread. A failure at any
// step counts as no large glass, so the notice is left out. The chosen scanner has to be resolved
// before its index is used.
bool CDovecastDialogUIColleague::IsLargeGlass() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::IsLargeGlass");
  CDovecastSettingsInfo settings;
  settings = State().m_Settings;
  ResolveChosenScanner();
  GetDovecastDialogMediator()->SetScanOptions(0, m_dwPageCount.load(), m_nSelectedScannerIndex,
                                              settings.GetAiOFaxResolutionEnum());
  ZuFax::CFaxScan scan;
  if (scan.CreateScanControl() != S_OK) return false;
  if (scan.LoadSelectedDevice(static_cast<DWORD>(m_nSelectedScannerIndex)) != S_OK) return false;
  // A glass of 10.1 by 14.3 passes the test below; one of 11.7 by 14.0 does not, as its height
  // only equals the limit.
  CorvoXS::FlatbedInfo glass;
  if (scan.GetScanControl()->GetSourceInfo(glass) != S_OK) return false;
  // Strictly larger both ways than a legal page.
  return glass.Source.MaxWidth > 8.5f && glass.Source.MaxHeight > 14.0f;
}

void CDovecastDialogUIColleague::Handle_SC_Initialize_Notice() {
  CDovecastDialogMediator& mediator = *GetDovecastDialogMediator();
  for (const NoticeItem& notice : kNoticeItems) {
    CControl* pItem = FindControl(notice.nItem);
    if (!pItem) continue;
    std::u16string wsText;
    mediator.GetLocalizedString(notice.uText, notice.pszDefault, wsText);
    SetDataHolder(pItem, Holder({wsText}));
    Mark(pItem, {{9, 1}, {7, 1}, {5, 1}});
  }
  if (CControl* pItem = FindControl(37004)) {
    SetDataHolder(pItem, Holder({u"37006"}));
    Mark(pItem, {{5, 1}, {9, 1}, {7, 1}, {15, 1}, {30, 250}, {29, 150}});
  }
  if (CControl* pItem = FindControl(37007)) {
    std::u16string wsTitle;
    mediator.GetLocalizedString(38000, u"Scan Message", wsTitle);
    SetDataHolder(pItem, Holder({wsTitle}));
    pItem->SetProperty(9, 1);
  }
  RaiseActionWithId(4, kTargetScanNotice);
}

void CDovecastDialogUIColleague::Handle_SC_Scan_Notice_No_Show() {
  CControl* pItem = FindControl(37003);
  if (!pItem) return;
  // Any value other than 1 turns the notice on again. Handle_SC_Large_Glass reads this flag.
  State().m_bScanNoticeSuppressed = pItem->GetProperty(3) == 1;
  State().SaveScanSettings();
}

// The strip gets one flat list of values whose order is its format: the captions of the fixed
// entries, their images in the same order, the scanned files, and last a text with one digit for
// each entry. Captions, images and digits must stay in step when an entry is added or removed.
void CDovecastDialogUIColleague::UpdateImageListWithScanFiles() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::UpdateImageListWithScanFiles");
  CDovecastDialogState& state = State();
  if (CControl* pStrip = FindControl(kItemImageStrip)) {
    CDovecastDialogMediator& mediator = *GetDovecastDialogMediator();
    const bool bCover = !state.m_vCoverPageFiles.empty();
    const bool bDocument = state.m_bHasDocument;
    auto* pHolder = new CDataHolder;
    std::u16string wsText;
    // With a cover page the caption is empty but still added, as leaving it out would shift every
    // value after it.
    if (bCover)
      wsText.clear();
    else
      mediator.GetLocalizedString(29150, u"Add Cover Page", wsText);
    pHolder->AddValue(wsText, 0);
    if (bDocument) {
      mediator.GetLocalizedString(29153, u"My Fax Document", wsText);
      pHolder->AddValue(wsText, 0);
    }
    mediator.GetLocalizedString(29151, u"Add Scan", wsText);
    pHolder->AddValue(wsText, 0);
    pHolder->AddValue(bCover ? state.m_wsCoverPagePreviewFile : u"28047", 0);
    if (bDocument) {
      const std::string icon = std::to_string(m_nDocumentIconID);
      pHolder->AddValue(std::u16string(icon.begin(), icon.end()), 0);
    }
    pHolder->AddValue(u"28049", 0);
    // The digit is 2 for a present cover page and 1 for a missing one, 0 for the document, 1 for
    // the scan entry and 2 for each file. A document without a cover page and with two files gives
    // "10122".
    std::u16string wsKinds = bCover ? u"2" : u"1";
    if (bDocument) wsKinds += u"0";
    wsKinds += u"1";
    INT nListed = 0;
    for (const auto& ws : StripScanFiles(state.m_vScanFiles)) {
      pHolder->AddValue(ws, 0);
      wsKinds += u"2";
      ++nListed;
    }
    pHolder->AddValue(wsKinds, 0);
    SetDataHolder(pStrip, pHolder);
    // Must equal the number of fixed captions added above. With a document and two files, property
    // 15 becomes 3 and property 2 becomes 5, the length of the digit text.
    const INT nFixed = bDocument ? 3 : 2;
    Mark(pStrip, {{9, 1}, {5, 1}, {7, 1}, {15, nFixed}, {2, nFixed + nListed}});
  }
  RaiseActionWithId(101, kTargetImageStrip);
}

}  // namespace ZuDovecastBusinessLogicLib
