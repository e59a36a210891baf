// The main page: the entry box for a typed recipient, the HTML list of the selected recipients, the note line and
// the image strip of cover page, document and scanned pages, with the image view the strip opens.
#include <string>
#include <vector>

#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/WideFormat.h"
#include "platform/file/Paths.h"
#include "platform/user/SystemInfo.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/frame/PageItems.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/main/ImageStrip.h"

// Turns typed text and clicks on the main page into changes of the shared dialog state, then
// refills the affected items from that state. Handle_MP_Initialize_Data has to run first: it sets
// m_bHasDocument, by which Handle_MP_Job_Clicked later tells the strip entries apart. Adding and
// deleting a recipient both end in UpdateSelectedRecipientsHtmlList, which writes the list to
// recipients.htm in the temp folder and hands that path to the view. A click on a cover page or
// scan leaves its path in m_wsImageFile, which Handle_Load_Image_File passes to the image view and
// then clears.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

// Ids by which FindControl looks up the items of the page. kItemImageView belongs to the view that
// shows one picture large, not to the strip.
constexpr INT kItemToLabel = 28001;
constexpr INT kItemAddButton = 28002;
constexpr INT kItemEntryBox = 28003;
constexpr INT kItemRecipientsView = 28004;
constexpr INT kItemCoverPageButton = 28005;
constexpr INT kItemScanButton = 28006;
constexpr INT kItemSettingsButton = 28007;
constexpr INT kItemNote = 28008;
constexpr INT kItemImageStrip = 28009;
constexpr INT kItemImageView = 28088;
constexpr DWORD kTargetMainPage = 28112;

constexpr UINT IDS_NOTE_COVER_PAGE = 29121;
constexpr UINT IDS_NOTE_INVALID_NUMBER = 29122;
constexpr UINT IDS_TO = 29147;
constexpr UINT IDS_ENTRY_CUE = 29148;
constexpr UINT IDS_ADD = 29149;
constexpr UINT IDS_ADD_COVER_PAGE = 29150;
constexpr UINT IDS_ADD_SCAN = 29151;
constexpr UINT IDS_SETTINGS = 29152;
constexpr UINT IDS_MY_FAX_DOCUMENT = 29153;
constexpr UINT IDS_ADD_AS_RECIPIENT = 29165;
constexpr UINT IDS_INVALID_RECIPIENT = 29166;

constexpr DWORD kPlainMessage = 113;
// Handed to the entry box as kPropTextLimit, so it bounds names as well as numbers: both are typed
// into the same box.
constexpr INT kEntryBoxLimit = 30;

// Icons of the document entry.
constexpr INT kIconWord = 28101;
constexpr INT kIconExcel = 28102;
constexpr INT kIconPowerPoint = 28103;
constexpr INT kIconPdf = 28104;

// Click kinds of the image strip.
constexpr INT kClickOpen = 1;
// For a scanned page this deletes the file from disk as well as the entry; for the cover page it
// empties the list of cover page files.
constexpr INT kClickRemove = 2;

bool Contains(const std::u16string& wsText, const char16_t* pszPart) {
  return wsText.find(pszPart) != std::u16string::npos;
}

// The tests run in order and the first hit wins, so the loose part "Book" comes last: "Book1.pdf"
// gets the PDF icon because ".pdf" is tested before it, while an unsaved "Book1" still reaches
// Excel. Matching is case-sensitive and looks anywhere in the name. An empty name, or one that
// matches nothing, gets the Word icon.
INT DocumentIconOf(const std::u16string& wsName) {
  if (wsName.empty()) return kIconWord;
  for (const char16_t* pszPart : {u"Microsoft Word", u".doc", u".docx"})
    if (Contains(wsName, pszPart)) return kIconWord;
  for (const char16_t* pszPart : {u"Microsoft PowerPoint", u".pptx", u".ppt"})
    if (Contains(wsName, pszPart)) return kIconPowerPoint;
  if (Contains(wsName, u".pdf")) return kIconPdf;
  for (const char16_t* pszPart : {u".xlsx", u"Book", u".xls"})
    if (Contains(wsName, pszPart)) return kIconExcel;
  return kIconWord;
}

// The search resumes behind the inserted text, because wsTo may contain wsFrom. Replacing "<html"
// (5 characters) at 0 by "<html dir=\"rtl\"" (15 characters) continues at 15; resuming at 0 would
// find the same tag again and never end. wsFrom must not be empty, since an empty text is found at
// each position.
void ReplaceAll(std::u16string& wsText, const std::u16string& wsFrom, const std::u16string& wsTo) {
  for (size_t at = wsText.find(wsFrom); at != std::u16string::npos; at = wsText.find(wsFrom, at + wsTo.size()))
    wsText.replace(at, wsFrom.size(), wsTo);
}

// A name typed by the user goes into the page as text, never as markup.
std::u16string HtmlEscape(const std::u16string& wsText) {
  std::u16string wsOut;
  // One pass over the input, so the ampersand of an inserted entity is not escaped a second time:
  // "A<B" becomes "A&lt;B", not "A&amp;lt;B".
  for (char16_t c : wsText) {
    switch (c) {
      case u'&': wsOut += u"&amp;"; break;
      case u'<': wsOut += u"&lt;"; break;
      case u'>': wsOut += u"&gt;"; break;
      case u'"': wsOut += u"&quot;"; break;
      default: wsOut += c; break;
    }
  }
  return wsOut;
}

// Compares the whole LANGID, sublanguage included: Arabic (Saudi Arabia) and Hebrew (Israel)
// match, and other sublanguages of the two do not.
bool IsRightToLeft(LANGID wLanguage) { return wLanguage == 0x0401 || wLanguage == 0x040D; }

std::u16string TempFile(const char16_t* pszName) {
  WCHAR szTemp[MAX_PATH] = {};
  // GetTempPathW returns 0 on failure and the needed size when the buffer is too small. Only a
  // result below MAX_PATH is a length that may be used to build the string; a larger one would
  // read past szTemp, so the folder is then left empty.
  const DWORD cch = GetTempPathW(MAX_PATH, szTemp);
  return ZuUtils::CPathUtils::CombinePath(std::u16string(szTemp, cch < MAX_PATH ? cch : 0), pszName);
}

// The recipient fragments of the page: every recipient with a valid number as a button, then every other one as
// an edit and a delete link.
std::u16string RecipientFragments(CFaxContactList recipients) {
  // Two buffers keep the groups apart in a single pass, with the list's order kept inside each
  // group. The list comes in by value because the loop takes its entries by non-const reference,
  // so the state's own list is left alone.
  std::u16string wsButtons, wsLinks;
  for (CFaxContact& recipient : recipients.m_Contacts) {
    // The id goes into the app: links, so that a click names the recipient by id and not by its
    // place on the page, which differs from its place in the list once buttons and links are
    // grouped.
    const std::u16string wsId = recipient.GetSecondaryID();
    const std::u16string wsDisplay = HtmlEscape(recipient.GetHtmlDisplay());
    if (recipient.HasValidFaxNumber()) {
      wsButtons += u"<h1 class=\"button\"><span id=\"splitv\">" + wsDisplay +
                   u"<a class=\"button\" href=\"app:DeleteRecipient:" + wsId + u" \">" + u" X</a></span></h1>";
    } else {
      wsLinks += u"<h1 class=\"link\"><a class=\"link\" href=\"app:EditRecipient:" + wsId + u" \">" + wsDisplay +
                 u"</a><a class=\"link\" href=\"app:DeleteRecipient:" + wsId + u" \">" + u" X</a></h1>";
    }
  }
  return wsButtons + wsLinks;
}

// Asked once per process: the screen does not change while the dialog runs.
INT ScreenWidth() {
  static const INT nWidth = GetSystemMetrics(SM_CXSCREEN);
  return nWidth;
}

// Read once like the width; both give the size of the primary screen, which Handle_Load_Image_File
// uses for the image view.
INT ScreenHeight() {
  static const INT nHeight = GetSystemMetrics(SM_CYSCREEN);
  return nHeight;
}

}  // namespace

// Fills the page in three steps: labels and entry box, an empty recipients page, then the image
// strip. A missing recipients view skips just its own step, while a missing strip ends the method,
// so m_bHasDocument is set before that exit.
void CDovecastDialogUIColleague::Handle_MP_Initialize_Data() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_MP_Initialize_Data");
  CDovecastDialogState& state = State();
  const std::pair<INT, std::u16string> labels[] = {
      {kItemNote, LocalizedString(IDS_NOTE_COVER_PAGE, u"Click the Cover Page button or icon to add a fax cover page.")},
      {kItemToLabel, LocalizedString(IDS_TO, u"To ...")},
      {kItemAddButton, LocalizedString(IDS_ADD, u"Add")},
      {kItemCoverPageButton, LocalizedString(IDS_ADD_COVER_PAGE, u"Add Cover Page")},
      {kItemScanButton, LocalizedString(IDS_ADD_SCAN, u"Add Scan")},
      {kItemSettingsButton, LocalizedString(IDS_SETTINGS, u"Settings")},
  };
  for (const auto& [nItem, wsText] : labels) {
    ZuUISeparation::CControl* pItem = FindControl(nItem);
    SetItemText(pItem, wsText);
    // kPropChanged is set after the new text is in place, here and wherever this page changes an
    // item.
    SetItemProperties(pItem, {{kPropChanged, 1}});
  }

  ZuUISeparation::CControl* pEntry = FindControl(kItemEntryBox);
  SetItemValues(pEntry, {u"", LocalizedString(IDS_ENTRY_CUE, u"Type a recipient's name or number and click add.")});
  SetItemProperties(pEntry, {{kPropCueText, 1},
                             {kPropChanged, 1},
                             {kPropShown, 1},
                             {kPropEnabled, 1},
                             {kPropTextLimit, kEntryBoxLimit}});
  state.SetIsPageInitalized(CDovecastDialogState::kMainPageFlag);

  if (ZuUISeparation::CControl* pView = FindControl(kItemRecipientsView)) {
    // The view starts with the empty page, written to the same recipients.htm that
    // UpdateSelectedRecipientsHtmlList overwrites later. A failed write is logged, and the view
    // still gets the path.
    std::u16string wsPage = state.GetHTML(kHtmlEmptyPage);
    if (IsRightToLeft(GetDovecastDialogMediator()->GetUILanguage())) ReplaceAll(wsPage, u"<html", u"<html dir=\"rtl\"");
    const std::u16string wsPath = TempFile(u"recipients.htm");
    if (!state.SaveHtmlPage(wsPath, wsPage)) ZU_LOG(ZuLogging::kLogError, u"%s cannot be written.", wsPath.c_str());
    SetItemText(pView, wsPath);
    pView->SetProperty(kPropChanged, 1);
  }

  CDovecastSettingsInfo settings;
  settings = state.m_Settings;
  const std::u16string& wsDocument = settings.m_wsDocumentName;
  // rfind with start 0 can match at the beginning only, so this is a prefix test: a name starting
  // with "sendafax.doc" means there is no document. An empty name gives npos, which differs from
  // 0, and so counts as a document with the Word icon.
  state.m_bHasDocument = wsDocument.rfind(u"sendafax.doc", 0) != 0;
  ZU_LOG(ZuLogging::kLogInfo, u"Application name is %s", wsDocument.c_str());
  ZuUISeparation::CControl* pStrip = FindControl(kItemImageStrip);
  if (pStrip == nullptr) return;
  // The values go in by position: first the captions, then one icon per caption in the same order,
  // then a closing value. With a document that makes 3 + 3 + 1 = 7 values, without one 2 + 2 + 1 =
  // 5. An entry added to one group needs its partner in the other, and nEntries has to follow.
  std::vector<std::u16string> values = {LocalizedString(IDS_ADD_COVER_PAGE, u"Add Cover Page")};
  if (state.m_bHasDocument) {
    m_nDocumentIconID = DocumentIconOf(wsDocument);
    values.push_back(LocalizedString(IDS_MY_FAX_DOCUMENT, u"My Fax Document"));
  }
  values.push_back(LocalizedString(IDS_ADD_SCAN, u"Add Scan"));
  values.push_back(u"28047");
  if (state.m_bHasDocument) values.push_back(zu::FormatW(u"%d", m_nDocumentIconID));
  values.push_back(u"28049");
  values.push_back(state.m_bHasDocument ? u"101" : u"11");
  SetItemValues(pStrip, values);
  // Must agree with the captions pushed above and with nScanEntry in Handle_MP_Job_Clicked, which
  // is one less: the Add Scan entry is the last fixed one, at index 2 or 1.
  const INT nEntries = state.m_bHasDocument ? 3 : 2;
  SetItemProperties(pStrip, {{15, nEntries}, {2, nEntries},  {9, 1},      {5, 1},      {7, 1},  {16, 1},
                             {47, 1},        {48, 0},        {40, 1},     {49, 28116}, {50, 28115},
                             {44, 60},       {45, 95},       {46, 60},    {41, 95},    {42, 1}, {43, 25},
                             {52, settings.m_nDeviceFlag == 0 ? 1 : 0}});
}

// The list is rebuilt even when AddRecipient refused the text; the rebuild then shows the
// selection as it was.
void CDovecastDialogUIColleague::Handle_MP_Add_Recipients_Button_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_MP_Add_Recipients_Button_Clicked");
  AddRecipient();
  UpdateSelectedRecipientsHtmlList();
}

void CDovecastDialogUIColleague::AddRecipient() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::AddRecipient");
  ZuUISeparation::CControl* pEntry = FindControl(kItemEntryBox);
  if (pEntry == nullptr) return;
  CDovecastDialogState& state = State();
  const std::u16string wsText = ItemInput(pEntry);
  bool bAdded = false;
  if (!wsText.empty()) {
    // The number test comes first, so digits with permitted separators never count as a name. A
    // text that fails it is a name only if it holds no digit at all. "Anna" goes in as a name; if
    // "Anna 2" is refused as a number, its 2 keeps it from being a name too, and the message is
    // shown.
    if (IsValidNumber(wsText)) {
      // A match found by FindAndSelectNumber is used as it is; an ad-hoc recipient is made only
      // when there is none, which avoids a second entry for the same number. Names below follow
      // the same pattern.
      if (!state.FindAndSelectNumber(wsText)) state.AddRecipientToAdHocList(u"", wsText);
    } else if (!ContainsANumber(wsText)) {
      if (!state.FindAndSelectName(wsText)) state.AddRecipientToAdHocList(wsText, u"");
    } else {
      // Digits mixed with characters a number may not hold: the user corrects the text in the box.
      SendMessageCommand(LocalizedString(IDS_ADD_AS_RECIPIENT, u"Add as Recipient"),
                         LocalizedString(IDS_INVALID_RECIPIENT,
                                         u"<Invalid> Type a recipient's name or number and click add.\\nFax Number: "
                                         u"Only the following characters are allowed. '0123456789:-+)(*RW '."),
                         kTargetMessages, false, kPlainMessage);
      // Leaves before the box is cleared and the note is changed, so the typed text stays for
      // correction.
      return;
    }
    // Reached for accepted text alone. An empty box skips the whole block, leaves bAdded false and
    // so gets the invalid number note below.
    SetItemText(pEntry, u"");
    pEntry->SetProperty(kPropChanged, 1);
    bAdded = true;
  }
  ZuUISeparation::CControl* pNote = FindControl(kItemNote);
  SetItemText(pNote, bAdded ? LocalizedString(IDS_NOTE_COVER_PAGE,
                                              u"Note: Click the Cover Page button or icon to add a fax cover page.")
                            : LocalizedString(IDS_NOTE_INVALID_NUMBER, u"Note: Invalid Fax Number."));
  SetItemProperties(pNote, {{kPropChanged, 1}});
  SyncFrontEnds();
}

void CDovecastDialogUIColleague::UpdateSelectedRecipientsHtmlList() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::UpdateSelectedRecipientsHtmlList");
  CDovecastDialogState& state = State();
  // Has to come before the count and the fragments, which both read the list it rebuilds.
  state.RebuildSelectedRecipientsList();
  const size_t nCount = state.m_SelectedRecipientList.m_Contacts.size();
  // The button images are saved to the same temp folder as the page, before the page is written.
  // The result is used for logging only: a failed image does not stop the list.
  if (state.SaveResource(TempFile(u"bg_button_span.gif"), kImageButtonSpan))
    ZU_LOG(ZuLogging::kLogInfo, u"bg_button_span.gif saved.");
  if (state.SaveResource(TempFile(u"bg_button_a.gif"), kImageButtonEnd))
    ZU_LOG(ZuLogging::kLogInfo, u"bg_button_a.gif saved.");
  std::u16string wsPage;
  if (nCount == 0) {
    wsPage = state.GetHTML(kHtmlEmptyPage);
  } else {
    wsPage = state.GetHTML(kHtmlRecipientsPage);
    // The fragments hold names already escaped by HtmlEscape. ReplaceAll goes on behind them, so a
    // recipient's name that happens to equal the placeholder is not expanded again.
    ReplaceAll(wsPage, u"~~Fax_Recipients~~", RecipientFragments(state.m_SelectedRecipientList));
  }
  // Done after the page is chosen, so it covers the empty page and the filled one alike; the
  // page's direction and its floats have to turn together.
  if (IsRightToLeft(GetDovecastDialogMediator()->GetUILanguage())) {
    ReplaceAll(wsPage, u"<html", u"<html dir=\"rtl\"");
    ReplaceAll(wsPage, u"float: left", u"float: right");
  }
  const std::u16string wsPath = TempFile(u"recipients.htm");
  // The view is marked as changed only when the new file is on disk. The actions after this block
  // are raised in both cases.
  if (state.SaveHtmlPage(wsPath, wsPage)) {
    ZuUISeparation::CControl* pView = FindControl(kItemRecipientsView);
    SetItemText(pView, wsPath);
    SetItemProperties(pView, {{kPropChanged, 1}});
  } else {
    ZU_LOG(ZuLogging::kLogError, u"%s cannot be written: the list stays as it was.", wsPath.c_str());
  }
  SyncFrontEnds();
  RaiseActionWithId(101, kTargetMainPage);
}

void CDovecastDialogUIColleague::Handle_MP_Delete_Recipient_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_MP_Delete_Recipient_Clicked");
  ZuUISeparation::CControl* pView = FindControl(kItemRecipientsView);
  if (pView == nullptr) return;
  // A negative id means no recipient was clicked: nothing is deleted, and the check also keeps -1
  // from turning into a huge DWORD. The page is rebuilt either way.
  const INT nId = pView->GetProperty(kPropStateOrIndex);
  if (nId >= 0) State().DeleteSelectedRecipient(static_cast<DWORD>(nId));
  static_cast<IDovecastDialogEXESide*>(this)->UpdateSelectedRecipientsHtmlList();
  RaiseActionWithId(104, kTargetMainPage);
}

void CDovecastDialogUIColleague::Handle_MP_Edit_Recipient_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_MP_Edit_Recipient_Clicked");
  const INT nId = GetItemProperty(FindControl(kItemRecipientsView), kPropStateOrIndex, -1);
  CDovecastDialogState& state = State();
  // The mode is switched before action 105 is raised. The edit flag and the id are stored before
  // action 33 goes to the recipients page; Handle_RP_Add_Adhoc_Contact later uses that id to
  // remove the recipient it replaces.
  state.m_nDialogMode = kModeRecipients;
  RaiseAction(105);
  state.m_bEditSelectedRecipient = true;
  state.m_nEditSelectedRecipient = nId;
  RaiseActionWithId(33, kTargetRecipients);
}

void CDovecastDialogUIColleague::Handle_MP_Job_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_MP_Job_Clicked");
  ZuUISeparation::CControl* pStrip = FindControl(kItemImageStrip);
  if (pStrip == nullptr) return;
  CDovecastDialogState& state = State();
  const INT nIndex = pStrip->GetProperty(kPropStateOrIndex);
  const INT nClick = pStrip->GetProperty(51);
  // The entries the strip shows: a file gone from disk is not listed, so it takes no entry.
  const std::vector<std::u16string> scanFiles = StripScanFiles(state.m_vScanFiles);
  // Index of the Add Scan entry. With a document the strip reads cover page 0, document 1, Add
  // Scan 2, scans from 3; without one it reads cover page 0, Add Scan 1, scans from 2.
  const INT nScanEntry = state.m_bHasDocument ? 2 : 1;
  // Both values were read above and are now reset, so the same click is not handled twice.
  pStrip->SetProperty(kPropStateOrIndex, -1);
  pStrip->SetProperty(51, -1);

  if (nIndex == nScanEntry) {
    // The same as the Add Scan button.
    if (nClick == kClickOpen) ProcessAction(7);
    return;
  }
  // With no cover page yet, entry 0 acts as the Add Cover Page button; once there is one, the same
  // entry stands for its preview and falls through to the code below.
  if (nIndex == 0 && state.m_vCoverPageFiles.empty()) {
    if (nClick == kClickOpen) {
      state.m_nDialogMode = kModeCoverPage;
      RaiseAction(106);
    }
    return;
  }
  // The document entry has no picture to open and nothing to remove, so clicks on it are dropped,
  // as is an index of -1.
  if (nIndex < 0 || (nIndex == 1 && state.m_bHasDocument)) return;
  if (nIndex == 0) {
    m_wsImageFile = state.m_wsCoverPagePreviewFile;
  } else {
    // Scans start right after Add Scan. With a document, index 4 gives 4 - 2 - 1 = 1, the second
    // listed scan; without one, index 3 gives 3 - 1 - 1 = 1 as well. The lower entries have
    // returned or been handled by now, so the result is not negative.
    const size_t nPosition = static_cast<size_t>(nIndex - nScanEntry - 1);
    if (nPosition < scanFiles.size()) m_wsImageFile = scanFiles[nPosition];
  }
  if (!ZuUtils::CFileUtils::FileExists(m_wsImageFile)) return;
  if (nClick != kClickRemove) {
    RaiseAction(110);
    return;
  }
  // The removal searches m_vScanFiles by path because positions in the filtered list can differ
  // from positions here. The loop stops right after erase, which invalidates the iterator.
  for (auto it = state.m_vScanFiles.begin(); it != state.m_vScanFiles.end(); ++it) {
    if (*it != m_wsImageFile) continue;
    ZuUtils::CFileUtils::DeleteFileW(*it);
    state.m_vScanFiles.erase(it);
    break;
  }
  if (nIndex == 0) state.m_vCoverPageFiles.clear();
  // The scan's end raises the same rebuild with the argument 0: a front end reads one either way.
  RaiseActionWithId(86, kTargetMessages, 0);
}

void CDovecastDialogUIColleague::Handle_Load_Image_File() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_Load_Image_File");
  ZuUISeparation::CControl* pView = FindControl(kItemImageView);
  if (pView == nullptr) return;
  CDovecastSettingsInfo settings;
  settings = State().m_Settings;
  // Uses the path Handle_MP_Job_Clicked left behind. If the view is missing, the method has
  // already returned and the path is kept.
  SetItemText(pView, m_wsImageFile);
  SetItemProperties(pView, {{kPropShown, 1},
                            {kPropEnabled, 1},
                            {kPropChanged, 1},
                            {kPropWidth, ScreenWidth()},
                            {kPropHeight, ScreenHeight()},
                            {53, 1},
                            {52, settings.m_nDeviceFlag == 0 ? 1 : 0}});
  // A name without a backslash is not a full path, and the view is told so through kPropImageKind.
  // This has to be tested before the path is cleared.
  if (m_wsImageFile.find(u'\\') == std::u16string::npos) pView->SetProperty(kPropImageKind, 1);
  m_wsImageFile.clear();
  SyncFrontEnds();
}

}  // namespace ZuDovecastBusinessLogicLib
