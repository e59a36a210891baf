// The cover page up to the choice of template: its initialisation, the change of template, the cached thumbnails,
// the sender-field grid, the chosen logo, the refresh on coming back and the render request that every cover-page
// bitmap is drawn by. The user-interface library draws; this side fills the items and says when.
#include <new>

#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "platform/base/WideFormat.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/pages/coverpage/CoverPageIds.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

using ItemMap = std::map<INT, ZuUISeparation::CControl*>;
using ZuUISeparation::CControl;
using ZuUISeparation::CDataHolder;

// nType is the number the page, the grid and the render request work with. The list order is not
// the numeric order: the second entry, Urban, is type 4, so a list position must not be used as a
// type.
struct Template {
  DWORD nType;
  UINT uNameID;
  const char16_t* pszName;
};

// In the order of the template list.
constexpr Template kTemplates[] = {
    {0, 30086, u"Contemporary"}, {4, 30095, u"Urban"},   {3, 30094, u"Simple Business"},
    {2, 30088, u"Professional"}, {1, 30087, u"Elegant"},
};

// Elegant and Professional have no place for a logo.
bool OffersLogo(DWORD nType) {
  // Any other number passes, including one that is not in kTemplates.
  return nType != 1 && nType != 2;
}

// nFieldID is the key of the value in the dialog state; uLabelID and pszLabel are handed together
// to GetLocalizedString for the text of the row's label.
struct SenderField {
  DWORD nFieldID;
  UINT uLabelID;
  const char16_t* pszLabel;
};

constexpr SenderField kFrom{kCPF_SenderFrom, 30008, u"From"};
constexpr SenderField kCompany{kCPF_CompanyName, 30046, u"Company Name"};
constexpr SenderField kAddress{kCPF_CompanyAddress, 30048, u"Company Address"};
constexpr SenderField kCity{kCPF_City, 30050, u"City"};
constexpr SenderField kStateZip{kCPF_StateZip, 30052, u"ST ZIP Code"};
constexpr SenderField kPhone{kCPF_SenderPhone, 30057, u"Phone Number"};
constexpr SenderField kFax{kCPF_SenderFax, 30060, u"Fax Number"};
constexpr SenderField kEmail{kCPF_CompanyEmail, 30062, u"Email"};
constexpr SenderField kWebsite{kCPF_CompanyWebsite, 30064, u"Website"};
constexpr SenderField kSenderRef{kCPF_SenderRefNum, 30065, u"SENDER'S REFERENCE NUMBER:"};
constexpr SenderField kYourRef{kCPF_YourRefNum, 30066, u"YOUR REFERENCE NUMBER:"};

// The grid's rows of each template type, in row order.
std::vector<SenderField> GridRows(DWORD nType) {
  // PopulatePropertyGrid writes the rows in this order and derives the row count from the size, so
  // a field is added or moved here alone. An unknown type gives no rows, which leaves the grid
  // empty.
  switch (nType) {
    case 0:
      return {kFrom, kCompany, kAddress, kPhone, kFax, kEmail, kWebsite};
    case 1:
      return {kFrom, kCompany, kAddress, kCity, kStateZip, kSenderRef, kYourRef};
    case 2:
      return {kFrom};
    case 3:
      return {kFrom, kCompany, kAddress, kPhone, kFax, kCity, kStateZip};
    case 4:
      return {kFrom, kCompany, kAddress, kCity, kStateZip, kPhone, kFax, kEmail, kWebsite};
    default:
      return {};
  }
}

// nShown is the value given to property 7 of the item; the two title captions are the ones that
// start with 0.
struct Caption {
  INT nItem;
  UINT uTextID;
  const char16_t* pszDefault;
  INT nShown;
};

constexpr Caption kCaptions[] = {
    {kItemSenderCaption, 29181, u"Sender Information", 1},
    {kItemTitleCaption, 29088, u"Fax Cover Page", 0},
    {kItemTitleCaption2, 29088, u"Fax Cover Page", 0},
    {kItemSubjectCaption, 29097, u"Subject", 1},
    {kItemCommentsCaption, 29094, u"Message", 1},
    {kItemLogoCaption, 29087, u"Select company logo", 1},
    {kItemFlagUrgent, 30079, u"Urgent", 1},
    {kItemFlagForReview, 30080, u"For Review", 1},
    {kItemFlagPleaseComment, 30081, u"Please Comment", 1},
    {kItemFlagPleaseReply, 30082, u"Please Reply", 1},
};

// Sets the properties in the order given.
void SetProperties(CControl* pItem, std::initializer_list<std::pair<INT, INT>> properties) {
  for (const auto& [nProperty, nValue] : properties) pItem->SetProperty(nProperty, nValue);
}

// A new holder with one text under data id 0; null when none can be made.
CDataHolder* TextHolder(const std::u16string& wsText) {
  // A failed allocation comes back as null, which the callers test. The caller owns the holder
  // until it passes it to SetDataHolder; nothing in these handlers deletes it after that.
  auto* pHolder = new (std::nothrow) CDataHolder;
  if (pHolder) pHolder->SetValue(wsText);
  return pHolder;
}

void GiveText(CControl* pItem, const std::u16string& wsText) {
  // pItem must not be null, so callers look the item up first. If no holder can be made the item
  // keeps its old text.
  if (CDataHolder* pHolder = TextHolder(wsText)) ZuUISeparation::CUISeparationBackEnd::SetDataHolder(pItem, pHolder);
}

// Shared by the handlers that show a thumbnail, so the item gets the same size and settings each
// time its file changes.
constexpr std::initializer_list<std::pair<INT, INT>> kThumbnailProperties = {
    {9, 1}, {7, 1}, {5, 1}, {29, kThumbnailWidth}, {30, kThumbnailHeight}};
constexpr std::initializer_list<std::pair<INT, INT>> kSubjectProperties = {{5, 1}, {7, 1}, {9, 1}, {0, 75}, {35, 1}};
constexpr std::initializer_list<std::pair<INT, INT>> kCommentsProperties = {{0, 750}, {5, 1},  {7, 1},  {9, 1},
                                                                            {35, 0},  {38, 1}, {39, 10}};
constexpr std::initializer_list<std::pair<INT, INT>> kLogoNameProperties = {{5, 0}, {7, 1}, {9, 1}, {0, 75}};

// The chosen template of the list's input; false when the list or its input is missing.
bool ChosenTemplate(const ItemMap& items, CDovecastDialogState& state, DWORD& nType) {
  CControl* pList = FindItem(items, kItemTemplateList);
  if (!pList) return false;
  CDataHolder::ValueList chosen;
  pList->GetInput().GetValues(chosen, 0);
  // On either early return nType and the state are untouched, so the value the caller put in nType
  // beforehand is what it goes on with.
  if (chosen.empty()) return false;
  // The list reports the chosen entry by its displayed text, not by number. The lookup filled in
  // Handle_CP_Initialize_Data turns that text back into a type, so initialisation must have run
  // first.
  nType = state.LookupCurrentCoverPageTemplateType(chosen.front());
  state.m_nCoverPageTemplateType = nType;
  return true;
}

}  // namespace

// Hands one argument of a render request to the user-interface side through a page item. The item
// is looked up before the holder is made, so a missing item leaks nothing, and the item is marked
// as changed only when there is a new value to attach.
void CDovecastDialogUIColleague::SetRenderItem(const ItemMap& items, INT nItem, const std::u16string& wsText) {
  CControl* pItem = FindItem(items, nItem);
  if (!pItem) return;
  CDataHolder* pHolder = TextHolder(wsText);
  if (!pHolder) return;
  pItem->SetProperty(ZuUISeparation::kControlFlagChanged, 1);
  SetDataHolder(pItem, pHolder);
}

// Passes the address of the state's own field values, not a copy made here. The render items and
// the field values must therefore be set before the call.
void CDovecastDialogUIColleague::RaiseRenderRequest(DWORD dwTarget) {
  RaiseActionWithId(kActionRenderCoverPage, dwTarget, &State().m_vCoverPageFieldValues);
}

// The order matters. The field values are loaded and the template type is set to 0 before the grid
// is filled, since PopulatePropertyGrid reads both from the state. The logo name is set before the
// thumbnails are made, because they are drawn with it.
void CDovecastDialogUIColleague::Handle_CP_Initialize_Data() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_CP_Initialize_Data");
  CDovecastDialogState& state = State();
  CDovecastDialogMediator& mediator = *GetDovecastDialogMediator();
  const ItemMap items = GetCurrentControls();
  state.LoadCoverPageFieldValuesFromFile();

  // The lookup serves later selections whether or not the list is on this page.
  state.m_nCoverPageTemplateType = 0;
  auto* pList = new (std::nothrow) CDataHolder;
  for (const Template& t : kTemplates) {
    std::u16string wsName;
    // The localized name serves twice: as the entry shown in the list and as the key by which the
    // type is found again. The same string must go to both, or a selection could not be matched.
    mediator.GetLocalizedString(t.uNameID, t.pszName, wsName);
    if (pList) pList->AddValue(wsName, 0);
    state.AddToCurrentCoverPageTemplateTypeLookup(wsName, t.nType);
  }
  if (CControl* pItem = FindItem(items, kItemTemplateList); pItem && pList) {
    SetProperties(pItem, {{9, 1}, {5, 1}, {7, 1}, {3, 0}});
    SetDataHolder(pItem, pList);
  } else {
    // The holder was not handed over, so it is freed here; when the allocation failed this deletes
    // null, which does nothing.
    delete pList;
  }

  if (CControl* pItem = FindItem(items, kItemThumbnail)) {
    std::u16string wsThumbnail;
    // Only the file name is given at this point. The image itself may not exist until
    // CreateCoverPageThumbnailImages runs further down.
    state.GetCoverPageThumbnailFileName(0, wsThumbnail);
    GiveText(pItem, wsThumbnail);
    SetProperties(pItem, kThumbnailProperties);
  }
  if (CControl* pItem = FindItem(items, kItemSubject)) SetProperties(pItem, kSubjectProperties);
  state.SetCoverPageLogoFileName(u"");
  if (CControl* pItem = FindItem(items, kItemLogoFileName)) {
    GiveText(pItem, u"");
    SetProperties(pItem, kLogoNameProperties);
  }
  if (CControl* pItem = FindItem(items, kItemLogoBrowse)) {
    std::u16string wsBrowse;
    mediator.GetLocalizedString(29213, u"Browse", wsBrowse);
    GiveText(pItem, wsBrowse);
    SetProperties(pItem, {{5, OffersLogo(state.m_nCoverPageTemplateType) ? 1 : 0}, {7, 1}, {9, 1}, {0, 75}});
  }
  if (CControl* pItem = FindItem(items, kItemComments)) SetProperties(pItem, kCommentsProperties);
  PopulatePropertyGrid();
  state.SetIsPageInitalized(CDovecastDialogState::kCoverPageFlag);
  CreateCoverPageThumbnailImages();

  // An item that is not on the page is skipped, so one table serves whichever captions are
  // present.
  for (const Caption& caption : kCaptions) {
    CControl* pItem = FindItem(items, caption.nItem);
    if (!pItem) continue;
    std::u16string wsText;
    mediator.GetLocalizedString(caption.uTextID, caption.pszDefault, wsText);
    GiveText(pItem, wsText);
    SetProperties(pItem, {{9, 1}, {7, caption.nShown}, {5, 1}});
  }
}

void CDovecastDialogUIColleague::Handle_CP_Template_Selection_Changed() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_CP_Template_Selection_Changed");
  CDovecastDialogState& state = State();
  const ItemMap items = GetCurrentControls();
  // Comes before PopulatePropertyGrid, which fills the rows of the new template from these values.
  state.LoadCoverPageFieldValuesFromFile();

  // Stays 0 when ChosenTemplate finds no selection. The thumbnail then shows type 0, while nType
  // below keeps the type the state already had.
  DWORD nThumbnailType = 0;
  ChosenTemplate(items, state, nThumbnailType);
  // Must be read after ChosenTemplate, which stores the new type in the state.
  const DWORD nType = state.m_nCoverPageTemplateType;
  if (CControl* pItem = FindItem(items, kItemThumbnail)) {
    std::u16string wsThumbnail;
    state.GetCoverPageThumbnailFileName(static_cast<INT>(nThumbnailType), wsThumbnail);
    GiveText(pItem, wsThumbnail);
    SetProperties(pItem, kThumbnailProperties);
  }
  if (CControl* pItem = FindItem(items, kItemLogoFileName)) {
    std::u16string wsLogo;
    // Only the displayed name depends on the template; the state keeps its logo file. Going from
    // Urban to Elegant blanks the name, and going back to Urban shows it again.
    if (OffersLogo(nType)) wsLogo = state.m_wsLogoFile;
    GiveText(pItem, wsLogo);
    SetProperties(pItem, kLogoNameProperties);
  }
  if (CControl* pItem = FindItem(items, kItemLogoBrowse)) {
    std::u16string wsBrowse;
    GetDovecastDialogMediator()->GetLocalizedString(29213, u"Browse", wsBrowse);
    GiveText(pItem, wsBrowse);
    SetProperties(pItem, {{5, OffersLogo(nType) ? 1 : 0}, {7, 1}, {9, 1}, {0, 75}});
  }
  PopulatePropertyGrid();
  // Raised last, when the thumbnail, logo items and grid already carry the values of the new
  // template.
  RaiseActionWithId(kActionRefreshCoverPage, kTargetCoverPage);
}

void CDovecastDialogUIColleague::CreateCoverPageThumbnailImages() {
  CDovecastDialogState& state = State();
  std::u16string wsLogo;
  state.GetCoverPageLogoFileName(wsLogo);
  for (const Template& t : kTemplates) {
    std::u16string wsThumbnail;
    state.GetCoverPageThumbnailFileName(static_cast<INT>(t.nType), wsThumbnail);
    // The cache test is existence alone: a file that is there is kept whatever logo it was drawn
    // with. To have a thumbnail redrawn, its file must be removed first.
    if (ZuUtils::CFileUtils::FileExists(wsThumbnail)) continue;
    CreateThumbnailImage(static_cast<INT>(t.nType), wsThumbnail, wsLogo);
  }
}

// The type travels as a render item and the state's chosen template is left alone, so drawing all
// five thumbnails does not change the user's selection.
void CDovecastDialogUIColleague::CreateThumbnailImage(INT nType, std::u16string wsThumbnailFile,
                                                      std::u16string wsLogoFile) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::CreateThumbnailImage", u"type = %d",
                       nType);
  const ItemMap items = GetCurrentControls();
  SetRenderItem(items, kItemRenderType, zu::FormatW(u"%d", nType));
  SetRenderItem(items, kItemRenderPath, wsThumbnailFile);
  SetRenderItem(items, kItemRenderLogo, wsLogoFile);
  // The two switches tell the kinds of drawing apart: a thumbnail is final "No" and thumbnail
  // "Yes", the preview is "No" and "No", and a page for the job is "Yes" and "No".
  SetRenderItem(items, kItemRenderFinal, u"No");
  SetRenderItem(items, kItemRenderThumbnail, u"Yes");
  RaiseRenderRequest(kTargetCoverPage);
}

// Flattens the grid into one list of values under data id 0: "1", the caption, the row count, then
// label, value and field id for each row. Professional, with one row, gives 3 + 3 = 6 values;
// Contemporary, with seven, gives 3 + 21 = 24. The template type in the state must be current
// before the call.
void CDovecastDialogUIColleague::PopulatePropertyGrid() {
  CDovecastDialogState& state = State();
  const ItemMap items = GetCurrentControls();
  CControl* pGrid = FindItem(items, kItemSenderGrid);
  if (!pGrid) return;
  auto* pHolder = new (std::nothrow) CDataHolder;
  if (!pHolder) return;
  pHolder->ClearValues(0);
  const std::vector<SenderField> rows = GridRows(state.m_nCoverPageTemplateType);
  // With no rows the holder stays empty but is still attached below, so the rows of an earlier
  // template do not linger.
  if (!rows.empty()) {
    CDovecastDialogMediator& mediator = *GetDovecastDialogMediator();
    std::u16string wsText;
    pHolder->AddValue(u"1", 0);
    mediator.GetLocalizedString(29182, u"Sender Fields", wsText);
    pHolder->AddValue(wsText, 0);
    pHolder->AddValue(zu::FormatW(u"%d", static_cast<INT>(rows.size())), 0);
    for (const SenderField& row : rows) {
      mediator.GetLocalizedString(row.uLabelID, row.pszLabel, wsText);
      pHolder->AddValue(wsText, 0);
      pHolder->AddValue(state.GetCoverPageFieldValue(row.nFieldID), 0);
      // The id goes along with the row because the preview handler reads the grid back as a plain
      // list of values and passes it to UpdateCoverPagePropertyFields.
      pHolder->AddValue(zu::FormatW(u"%u", row.nFieldID), 0);
    }
  }
  SetProperties(pGrid, {{24, 0}, {25, 1}, {26, 0}, {27, 1}, {28, 1}, {9, 1}, {5, 1}, {7, 1}});
  SetDataHolder(pGrid, pHolder);
}

// The user-interface side shows the file chooser; its choice comes back through the property grid.
void CDovecastDialogUIColleague::Handle_CP_Browse_Company_Logo() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_CP_Browse_Company_Logo");
  RaiseActionWithId(61, kTargetCoverPage, 1);
}

void CDovecastDialogUIColleague::Handle_CP_Browse_Disclaimer() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_CP_Browse_Disclaimer");
  RaiseActionWithId(63, kTargetCoverPage, 1);
}

void CDovecastDialogUIColleague::Handle_CP_Set_Logo_Text() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_CP_Set_Logo_Text");
  const ItemMap items = GetCurrentControls();
  std::u16string wsLogo;
  // The chosen path is read from the input of the same item that render requests use for the logo.
  // If that item is missing, the state keeps its logo while the displayed name is blanked.
  if (CControl* pRenderLogo = FindItem(items, kItemRenderLogo)) {
    pRenderLogo->GetInput().GetValue(wsLogo, 0);
    State().SetCoverPageLogoFileName(wsLogo);
  }
  if (CControl* pItem = FindItem(items, kItemLogoFileName)) {
    GiveText(pItem, wsLogo);
    SetProperties(pItem, {{9, 1}, {5, 0}, {7, 1}});
  }
  // Comes last, after both the state and the name item have the new logo.
  SyncFrontEnds();
}

void CDovecastDialogUIColleague::Handle_CP_Refresh_Data() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_CP_Refresh_Data");
  CDovecastDialogState& state = State();
  const ItemMap items = GetCurrentControls();
  if (CControl* pItem = FindItem(items, kItemLogoFileName)) {
    // The logo is carried over from the state, whereas the subject, the comments and the four
    // ticks are reset below. The sender grid is not rebuilt by this handler.
    GiveText(pItem, state.m_wsLogoFile);
    SetProperties(pItem, kLogoNameProperties);
  }
  if (CControl* pItem = FindItem(items, kItemSubject)) {
    GiveText(pItem, u"");
    SetProperties(pItem, kSubjectProperties);
  }
  if (CControl* pItem = FindItem(items, kItemComments)) {
    GiveText(pItem, u"");
    SetProperties(pItem, kCommentsProperties);
  }
  for (INT nFlag : {kItemFlagUrgent, kItemFlagForReview, kItemFlagPleaseComment, kItemFlagPleaseReply})
    if (CControl* pItem = FindItem(items, nFlag)) SetProperties(pItem, {{kPropertyChecked, 0}, {9, 1}});
  // As in the selection handler, 0 remains when nothing is chosen, so the thumbnail falls back to
  // type 0.
  DWORD nThumbnailType = 0;
  ChosenTemplate(items, state, nThumbnailType);
  if (CControl* pItem = FindItem(items, kItemThumbnail)) {
    std::u16string wsThumbnail;
    state.GetCoverPageThumbnailFileName(static_cast<INT>(nThumbnailType), wsThumbnail);
    GiveText(pItem, wsThumbnail);
    SetProperties(pItem, kThumbnailProperties);
  }
  RaiseActionWithId(kActionRefreshCoverPage, kTargetCoverPage);
}

std::u16string CDovecastDialogUIColleague::AppendCoverPage(std::u16string wsPath) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::AppendCoverPage");
  return GetDovecastDialogMediator()->CopyCoverPageImage(std::move(wsPath));
}

}  // namespace ZuDovecastBusinessLogicLib
