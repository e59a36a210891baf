#pragma once
// What the recipients page's files share: its items and texts, and the small steps every handler repeats on an
// item (a new holder with texts, properties in order, the user's input read back).
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/uiseparation/Control.h"
#include "platform/base/WinTypes.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastDialogMediator;
class CDovecastDialogState;

namespace RecipientsPage {

enum Item : INT {
  kHeading = 28011,
  kInstruction = 28012,
  kNameBox = 28013,
  kCompanyBox = 28014,
  kHomeFaxBox = 28015,
  kBusinessFaxBox = 28016,
  kAddButton = 28017,
  kContactsHeading = 28018,
  kContactsInstruction = 28019,
  kImportButton = 28020,
  kRemoveButton = 28021,
  kEditButton = 28022,
  kSearchBox = 28023,
  kListTabs = 28024,
  kContactList = 28025,
  kProgressCancel = 28053,
  kProgressMessage = 28054,
  kMessageTitle = 28091,
  kMessageText = 28092,
  kMessageNumber = 28093,
};

// Item properties of the contract with the user-interface library.
enum Property : INT {
  kTextLimit = 0,
  kSelectedTab = 3,
  kEnabled = 5,
  kDataSent = 6,
  kShown = 7,
  kRefreshed = 8,
  kChanged = 9,
  kSearchBoxMark = 10,
  kWithCue = 13,
  kNewList14 = 14,
  kColumnCount = 17,
  kNewList18 = 18,
  kNewList19 = 19,
  kNewList31 = 31,
  kSearchBoxMark35 = 35,
  kFilter = 36,
};

// Incoming data ids: the text (or tab title), the checked keys, the keys checked in a search result.
constexpr INT kDataText = 0;
constexpr INT kDataChecked = 1;
constexpr INT kDataSearchChecked = 2;

// The list indices and the page's edit states.
constexpr DWORD kListFaxContacts = 0;
constexpr DWORD kListRecentFaxes = 1;
constexpr DWORD kListSpeedDials = 2;
constexpr DWORD kEditNormal = 0;
constexpr DWORD kEditAddingSpeedDial = 1;
constexpr DWORD kEditEditing = 2;
constexpr DWORD kEditAdhoc = 3;
constexpr DWORD kEditRemoving = 4;

// Front-end actions and their targets.
constexpr DWORD kActionUpdateButtons = 16;
constexpr DWORD kActionRebuildRecipients = 15;
constexpr DWORD kActionAdhocEditOpened = 34;
constexpr DWORD kActionAdhocSaved = 35;
constexpr DWORD kActionBackToMain = 104;
constexpr DWORD kActionMessage = 108;
constexpr DWORD kActionMessageWithNumber = 109;
constexpr DWORD kTargetFrame = 28112;
constexpr DWORD kPlainMessage = 113;

// String ids of the page.
enum Text : UINT {
  IDS_NAME = 29103,
  IDS_COMPANY = 29104,
  IDS_SEARCH_CONTACTS = 29107,
  IDS_ADD_CONTACT = 29108,
  IDS_NAME_EMPTY_ADD = 29109,
  IDS_SAVE_CONTACT = 29110,
  IDS_NAME_EMPTY_SAVE = 29111,
  IDS_NUMBERS_EMPTY_ADD = 29112,
  IDS_NUMBERS_EMPTY_SAVE = 29113,
  IDS_HOME_FAX_INVALID = 29114,
  IDS_BUSINESS_FAX_INVALID = 29115,
  IDS_EDIT_TITLE = 29116,
  IDS_EDIT_ONE_ITEM = 29117,
  IDS_SAVE = 29123,
  IDS_CANCEL = 29124,
  IDS_EDIT = 29125,
  IDS_IMPORT = 29126,
  IDS_FAX_CONTACTS = 29139,
  IDS_RECENT_FAXES = 29140,
  IDS_REMOVE = 29142,
  IDS_FAX_NUMBER = 29146,
  IDS_IMPORT_TITLE = 29163,
  IDS_ADD_A_CONTACT = 29184,
  IDS_ADD_A_CONTACT_HINT = 29185,
  IDS_CONTACTS = 29186,
  IDS_CONTACTS_HINT = 29187,
  IDS_PC_FAX_CONTACTS = 29189,
  IDS_FAX_PHONEBOOK = 29190,
  IDS_NUMBER_EMPTY = 29196,
  IDS_NUMBER_INVALID = 29197,
};

// The built-in texts of the invalid-number messages name the characters as the table does not.
constexpr const char16_t* kHomeFaxInvalid =
    u"The Home Fax number is invalid. Only the following characters are allowed. '0123456789:-+)(*RW '.";
constexpr const char16_t* kBusinessFaxInvalid =
    u"The Business Fax number is invalid. Only the following characters are allowed. '0123456789:-+)(*RW '.";
constexpr const char16_t* kNumberInvalid =
    u"The Fax number is invalid. Only the following characters are allowed. '0123456789:-+)(*RW '.";

// The device type whose texts speak of fax contacts where others speak of the fax phonebook.
constexpr const char16_t* kDeviceTonerra = u"Tonerra";
constexpr const char16_t* kSearchBoxTag = u"27016";

// A new holder with exactly these texts under data id 0, handed to the item; nothing when the item is missing.
void GiveValues(ZuUISeparation::CControl* pItem, std::initializer_list<std::u16string> values);
inline void GiveText(ZuUISeparation::CControl* pItem, const std::u16string& wsText) { GiveValues(pItem, {wsText}); }
// The properties in the order given; nothing when the item is missing.
void SetProperties(ZuUISeparation::CControl* pItem, std::initializer_list<std::pair<INT, INT>> properties);
// The search box as the page is built: empty, with its cue.
void ResetSearchBox(ZuUISeparation::CControl* pSearch, const std::u16string& wsCue);
// The user's text of an item (data id 0), empty when the item is missing.
std::u16string InputText(const ZuUISeparation::CControl* pItem);
// The keys under an incoming data id; none when the item is missing.
std::vector<std::u16string> InputKeys(const ZuUISeparation::CControl* pItem, INT nDataId);
// White space as the wide classification defines it removed from both ends.
std::u16string Trimmed(const std::u16string& wsText);
std::u16string Decimal(LONGLONG nValue);

// Adds the list's header block, rows and (when asked and there are any) checked keys; false for an index other
// than 0, 1 and 2, which adds nothing.
bool AddContactListData(CDovecastDialogMediator& mediator, DWORD nList, bool bWithCheckedKeys,
                        ZuUISeparation::CDataHolder& holder, INT& nColumns);
// The length limits of the name and home-fax boxes for the list (list 1 leaves them).
void SetFormLimits(CDovecastDialogState& state, DWORD nList, ZuUISeparation::CControl* pName,
                   ZuUISeparation::CControl* pHomeFax);
// Whether the phone book can take another entry.
bool SpeedDialsHaveRoom(const CDovecastDialogState& state);

}  // namespace RecipientsPage
}  // namespace ZuDovecastBusinessLogicLib
