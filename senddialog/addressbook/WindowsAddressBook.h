#pragma once
// The send dialog's access to the user's Windows Address Book: loads the WAB library at run time, opens the
// default book, lists its persons, adds, edits and deletes them. Contacts pass as CAddressBookContact values.
#include "platform/wab/Wab.h"
#include "senddialog/model/AddressBookContactList.h"

namespace WindowsAddressBook {

constexpr HRESULT ZU_E_WAB_NOT_OPEN = static_cast<HRESULT>(0x83E8C5F8);
constexpr HRESULT ZU_E_WAB_GET_PAB = static_cast<HRESULT>(0x83E8C5FE);
constexpr HRESULT ZU_E_WAB_OPEN_PAB = static_cast<HRESULT>(0x83E8C5FD);
constexpr HRESULT ZU_E_WAB_CONTENTS_TABLE = static_cast<HRESULT>(0x83E8C5FC);
constexpr HRESULT ZU_E_WAB_SET_COLUMNS = static_cast<HRESULT>(0x83E8C5FB);
constexpr HRESULT ZU_E_WAB_SEEK_ROW = static_cast<HRESULT>(0x83E8C5FA);
constexpr HRESULT ZU_E_WAB_CREATE_ENTRY = static_cast<HRESULT>(0x83E8C5F7);
constexpr HRESULT ZU_E_WAB_SET_PROPS = static_cast<HRESULT>(0x83E8C5F5);
constexpr HRESULT ZU_E_WAB_SAVE_CHANGES = static_cast<HRESULT>(0x83E8C5F4);
constexpr HRESULT ZU_E_WAB_DELETE_ENTRIES = static_cast<HRESULT>(0x83E8C5F0);

class CWindowsAddressBook {
 public:
  CWindowsAddressBook();
  ~CWindowsAddressBook();
  CWindowsAddressBook(const CWindowsAddressBook&) = delete;
  CWindowsAddressBook& operator=(const CWindowsAddressBook&) = delete;

  // The library named by HKLM\Software\Microsoft\WAB\DLLPath, else the system folder's WAB32.DLL. Always 0:
  // success shows in IsOpened.
  HRESULT OpenDefaultAddressBook();
  HRESULT GetAllContacts(CAddressBookContactList& contacts);
  // Rebuilds each contact's display name (and may fill a missing home or business fax from the primary one) in
  // the caller's list; the code of the last contact that failed.
  HRESULT AddContacts(CAddressBookContactList& contacts);
  HRESULT SaveEditedContacts(CAddressBookContactList& contacts);
  HRESULT DeleteContacts(CAddressBookContactList& contacts);

  bool IsOpened() const { return m_bOpened; }

 private:
  HRESULT OpenPersonalAddressBook(ULONG ulFlags, LPABCONT* ppContainer, bool bRequireObject);
  void FreeProblems(LPSPropProblemArray& pProblems);
  // The person's fields as property values (PR_OBJECT_TYPE first when bWithType); the texts stay owned by it.
  static ULONG ContactProps(CAddressBookContact& contact, bool bWithType, SPropValue* pValues);

  bool m_bOpened = false;
  HMODULE m_hWabDll = nullptr;
  LPWABOPEN m_pfnWABOpen = nullptr;
  LPADRBOOK m_pAddrBook = nullptr;
  LPWABOBJECT m_pWABObject = nullptr;
};

}  // namespace WindowsAddressBook
