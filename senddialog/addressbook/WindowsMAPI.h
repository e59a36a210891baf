#pragma once
// Contacts chosen in the default mail client's address dialog (Extended MAPI), distribution lists expanded.
#include <set>
#include <string>
#include <vector>

#include "platform/mapi/Mapi.h"
#include "senddialog/model/AddressBookContactList.h"

namespace WindowsMAPI {

// Every field a person's properties give, before it becomes a contact.
struct CMapiPerson {
  std::u16string m_wsDisplayName;
  std::vector<BYTE> m_EntryID;
  std::u16string m_wsEmailAddress;
  std::u16string m_wsPrimaryFax;
  std::u16string m_wsHomePhone;
  std::u16string m_wsHomeFax;
  std::u16string m_wsBusinessFax;
  std::u16string m_wsBusinessPhone;
  std::u16string m_wsCompanyName;
  std::u16string m_wsFirstName;
  std::u16string m_wsLastName;
  std::u16string m_wsTitle;
};

using CContactList = WindowsAddressBook::CAddressBookContactList;

constexpr HRESULT E_MAPI_NOT_INITIALIZED = static_cast<HRESULT>(0x83E8C5F8);
constexpr HRESULT E_MAPI_OPEN_ADDRESS_BOOK = static_cast<HRESULT>(0x83E8C5EA);
constexpr HRESULT E_MAPI_ADDRESS_DIALOG = static_cast<HRESULT>(0x83E8C5E9);
constexpr HRESULT E_MAPI_EMPTY_LIST = static_cast<HRESULT>(0x83E8C5F2);
constexpr HRESULT E_MAPI_ENTRY = static_cast<HRESULT>(0x83E8C5FD);
constexpr HRESULT E_MAPI_GET_PROPS = static_cast<HRESULT>(0x83E8C5F6);

class CWindowsMAPI {
 public:
  // Loads "mapi32.dll" from the system folder; cannot fail.
  CWindowsMAPI();
  virtual ~CWindowsMAPI();
  CWindowsMAPI(const CWindowsMAPI&) = delete;
  CWindowsMAPI& operator=(const CWindowsMAPI&) = delete;

  // Initialises MAPI and logs on (the mail client may ask the user); m_bInitialized.
  bool Initialize();
  // Shows the address dialog and appends the chosen contacts; contacts appended before a failure stay.
  HRESULT GetSelectedContacts(HWND hParent, const std::u16string& wsCaption, CContactList& contacts);
  // Ends what Initialize and GetSelectedContacts opened; 0. May be called again.
  HRESULT Uninitialize();

  // The person of one property array (missing and error-valued tags leave their fields empty).
  static CMapiPerson ReadPerson(const SPropValue* pValues, ULONG cValues);
  static CAddressBookContact ToContact(const CMapiPerson& person);
  // The caption as the dialog gets it: the ANSI code page, at most 259 bytes, cut at a character boundary.
  static std::string DialogCaption(const std::u16string& wsCaption);

 private:
  void InitializeMapiFunctions();
  HRESULT AddAddressListItemsToContactList(const ADRLIST* pList, CContactList& contacts);
  HRESULT AddMailUserItemToContactList(IMailUser* pUser, CContactList& contacts);
  HRESULT AddDistributionListItemsToContactList(IDistList* pList, CContactList& contacts);
  HRESULT AddPropertyArrayItemToContactList(const SPropValue* pValues, ULONG cValues, CContactList& contacts);
  HRESULT AddEntry(const SPropValue* pValues, ULONG cValues, CContactList& contacts);
  HRESULT FreeAddressList(ADRLIST* pList);
  void FreeRows(SRowSet* pRows);
  static const SPropValue* GetPropertyValue(const SPropValue* pValues, ULONG cValues, ULONG ulTag);

  HMODULE m_hMapiDll = nullptr;
  LPMAPIINITIALIZE m_pfnMAPIInitialize = nullptr;
  LPMAPIUNINITIALIZE m_pfnMAPIUninitialize = nullptr;
  LPMAPILOGONEX m_pfnMAPILogonEx = nullptr;
  LPMAPIFREEBUFFER m_pfnMAPIFreeBuffer = nullptr;
  bool m_bInitialized = false;
  IMAPISession* m_pSession = nullptr;
  IAddrBook* m_pAddrBook = nullptr;
  // The lists expanded during one GetSelectedContacts, by entry identifier: a list met again (or containing
  // itself) is passed over.
  std::set<std::vector<BYTE>> m_ExpandedLists;
};

}  // namespace WindowsMAPI
