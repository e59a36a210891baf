/*
 * Lets the user pick recipients in the mail system's own address dialog and turns the selection
 * into contacts. The constructor loads mapi32.dll and looks up its functions; logging on is a
 * separate step that must succeed before the dialog can be shown. Each selected entry is opened by
 * its identifier: a person is read into an intermediate record and appended, a distribution list
 * is walked and its members take the same path again. The session, the address book and the
 * library are held by the object until it is uninitialized, which the destructor also does.
 */
#include "senddialog/addressbook/WindowsMAPI.h"

#include <cstring>

#include "foundation/logging/Logging.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/base/CodePage.h"
#include "platform/user/Window.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace WindowsMAPI {
namespace {

// Requests a session of its own rather than joining an existing one, and allows a logon dialog, so
// the logon can wait for the user and be cancelled.
constexpr ULONG kLogonFlags = MAPI_UNICODE | MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_LOGON_UI;
constexpr ULONG kDialogFlags = DIALOG_MODAL | DIALOG_OPTIONS | AB_SELECTONLY | AB_RESOLVE;
// Longest caption in bytes without its terminating zero; the buffer in GetSelectedContacts is one
// byte larger.
constexpr size_t kCaptionBytes = 259;

// The number 15 must match the tags listed and is repeated in the cast in
// AddMailUserItemToContactList. PR_SMTP_ADDRESS_A is the one 8-bit text here, which Wide converts.
const SizedSPropTagArray<15> kPersonTags = {
    15,
    {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_EMAIL_ADDRESS_W, PR_OBJECT_TYPE, PR_PRIMARY_FAX_NUMBER_W,
     PR_HOME_TELEPHONE_NUMBER_W, PR_HOME_FAX_NUMBER_W, PR_BUSINESS_FAX_NUMBER_W, PR_BUSINESS_TELEPHONE_NUMBER_W,
     PR_COMPANY_NAME_W, PR_GIVEN_NAME_W, PR_SURNAME_W, PR_DISPLAY_NAME_PREFIX_W, PR_CONTACT_EMAIL_ADDRESSES_W,
     PR_SMTP_ADDRESS_A}};

template <class F>
F Function(FARPROC pProc) {
  // The step through a plain function type avoids compiler warnings about mismatched signatures.
  // Nothing checks the final type, so F must match the exported function.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(pProc));
}

// The type in the tag tells which member of the value union is valid. Null values and other types
// yield an empty string.
std::u16string Wide(const SPropValue* pValue) {
  if (pValue == nullptr) return u"";
  if (PROP_TYPE(pValue->ulPropTag) == PT_UNICODE) return pValue->Value.lpszW ? pValue->Value.lpszW : u"";
  if (PROP_TYPE(pValue->ulPropTag) == PT_STRING8 && pValue->Value.lpszA) {
    // Widened byte by byte, as the mail client's 8-bit text is taken.
    std::u16string wsText;
    // Without the unsigned step a byte such as 0xE9 would be sign-extended to 0xFFE9 where char is
    // signed, instead of becoming 0x00E9.
    for (const char* p = pValue->Value.lpszA; *p; ++p)
      wsText += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return wsText;
  }
  return u"";
}

// Copies the bytes, so the identifier outlives the MAPI buffer and can be kept as a key in
// m_ExpandedLists.
std::vector<BYTE> EntryID(const SPropValue* pValue) {
  if (pValue == nullptr || pValue->Value.bin.lpb == nullptr) return {};
  return std::vector<BYTE>(pValue->Value.bin.lpb, pValue->Value.bin.lpb + pValue->Value.bin.cb);
}

}  // namespace

CWindowsMAPI::CWindowsMAPI() {
  ZU_LOG_FUNCTION(u"WindowsMAPI::CWindowsMAPI::CWindowsMAPI");
  InitializeMapiFunctions();
}

CWindowsMAPI::~CWindowsMAPI() {
  ZU_LOG_FUNCTION(u"WindowsMAPI::CWindowsMAPI::~CWindowsMAPI");
  if (Uninitialize() != 0) ZU_LOG(ZuLogging::kLogError, u"CWindowsMAPI::~CWindowsMAPI() - Unitialize Failed.");
}

// Reports no result: a library that did not load or a function that was not found stays null, and
// Initialize tests for that.
void CWindowsMAPI::InitializeMapiFunctions() {
  ZU_LOG_FUNCTION(u"WindowsMAPI::CWindowsMAPI::InitializeMapiFunctions");
  // By its full path in the system folder: a copy planted beside the application is never the one loaded.
  WCHAR folder[260] = {};
  const UINT n = ZuWinApi::g_pKernelApi->GetSystemDirectoryW(folder, 260);
  // A length of 260 or more means the folder did not fit and was not written; no load is tried
  // then.
  if (n > 0 && n < 260) {
    const std::u16string wsPath = std::u16string(folder) + u"\\mapi32.dll";
    m_hMapiDll = ZuWinApi::g_pKernelApi->LoadLibraryW(wsPath.c_str());
  }
  if (m_hMapiDll == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"CWindowsMAPI::InitializeMapiFunctions - LoadLibrary of mapi32.dll failed.");
    return;
  }
  ZU_LOG(ZuLogging::kLogInfo, u"CWindowsMAPI::InitializeMapiFunctions - LoadLibrary of mapi32.dll ok.");
  m_pfnMAPIInitialize =
      Function<LPMAPIINITIALIZE>(ZuWinApi::g_pKernelApi->GetProcAddress(m_hMapiDll, "MAPIInitialize"));
  m_pfnMAPIUninitialize =
      Function<LPMAPIUNINITIALIZE>(ZuWinApi::g_pKernelApi->GetProcAddress(m_hMapiDll, "MAPIUninitialize"));
  m_pfnMAPILogonEx = Function<LPMAPILOGONEX>(ZuWinApi::g_pKernelApi->GetProcAddress(m_hMapiDll, "MAPILogonEx"));
  m_pfnMAPIFreeBuffer =
      Function<LPMAPIFREEBUFFER>(ZuWinApi::g_pKernelApi->GetProcAddress(m_hMapiDll, "MAPIFreeBuffer"));
}

// Starts MAPI and logs on, in that order, and does nothing more once both have succeeded. All four
// functions are required up front, so that whatever is started can also be ended and freed.
bool CWindowsMAPI::Initialize() {
  ZU_LOG_FUNCTION(u"WindowsMAPI::CWindowsMAPI::Initialize");
  if (!m_hMapiDll || !m_pfnMAPIInitialize || !m_pfnMAPIUninitialize || !m_pfnMAPILogonEx || !m_pfnMAPIFreeBuffer)
    return false;
  if (m_bInitialized) return true;
  ZU_LOG(ZuLogging::kLogInfo, u"MAPI-Calling MAPIInitialize...");
  HRESULT hr = m_pfnMAPIInitialize(nullptr);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"MAPI-MAPIInitialize return code 0x%08X", hr);
    m_bInitialized = false;
    return false;
  }
  ZU_LOG(ZuLogging::kLogInfo, u"MAPI-Calling MAPILogonEx...");
  hr = m_pfnMAPILogonEx(0, nullptr, nullptr, kLogonFlags, &m_pSession);
  if (FAILED(hr)) {
    // A cancelled logon is no error for the log, but the caller still gets false.
    if (hr == MAPI_E_USER_CANCEL)
      ZU_LOG(ZuLogging::kLogInfo, u"MAPI-APILogonEx canceled by user...");
    else
      ZU_LOG(ZuLogging::kLogError, u"MAPI-APILogonEx return code 0x%08X...", hr);
    m_pSession = nullptr;
    m_bInitialized = false;
    // Balances the successful MAPIInitialize above. With m_bInitialized false, Uninitialize will
    // not do it a second time.
    m_pfnMAPIUninitialize();
    return false;
  }
  m_bInitialized = true;
  return true;
}

// Converts the caption to the ANSI code page in at most kCaptionBytes bytes, without splitting a
// character. An empty or unconvertible caption gives an empty string.
std::string CWindowsMAPI::DialogCaption(const std::u16string& wsCaption) {
  // Cut whole characters (a surrogate pair is one) until the converted text fits.
  std::vector<size_t> ends;
  // Records where each character ends. A letter, a surrogate pair and another letter take 4 units
  // and give the ends 1, 3 and 4, so a cut can never fall at 2.
  for (size_t i = 0; i < wsCaption.size(); ++i) {
    const bool bHighSurrogate = wsCaption[i] >= 0xD800 && wsCaption[i] <= 0xDBFF;
    if (bHighSurrogate && i + 1 < wsCaption.size()) ++i;
    ends.push_back(i + 1);
  }
  size_t nChars = ends.size();
  for (;;) {
    const int cchWide = nChars == 0 ? 0 : static_cast<int>(ends[nChars - 1]);
    // Tested before the conversion, which rejects a length of zero.
    if (cchWide == 0) return "";
    // Only measures. The bytes per character depend on the code page, so the length is asked again
    // after each character dropped. With one byte each, 300 characters shrink to 259.
    const int cb = ZuWinApi::g_pKernelApi->WideCharToMultiByte(CP_ACP, 0, wsCaption.data(), cchWide, nullptr, 0,
                                                               nullptr, nullptr);
    if (cb > 0 && static_cast<size_t>(cb) <= kCaptionBytes) {
      std::string text(static_cast<size_t>(cb), '\0');
      ZuWinApi::g_pKernelApi->WideCharToMultiByte(CP_ACP, 0, wsCaption.data(), cchWide, text.data(), cb, nullptr,
                                                  nullptr);
      return text;
    }
    if (cb <= 0) return "";
    --nChars;
  }
}

// Shows the modal dialog and appends the chosen persons to the caller's list, which is not cleared
// first. On an error during the conversion, the persons added before it stay in the list.
HRESULT CWindowsMAPI::GetSelectedContacts(HWND hParent, const std::u16string& wsCaption, CContactList& contacts) {
  ZU_LOG_FUNCTION(u"WindowsMAPI::CWindowsMAPI::GetSelectedContacts");
  if (!m_bInitialized || m_pSession == nullptr) return zuLog.SetResult(E_MAPI_NOT_INITIALIZED);
  // Opened at the first call and kept for later ones; Uninitialize releases it.
  if (m_pAddrBook == nullptr) {
    ZU_LOG(ZuLogging::kLogInfo, u"MAPI-Calling OpenAddressBook...");
    const HRESULT hr = m_pSession->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &m_pAddrBook);
    if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, u"MAPI-OpenAddressBook return code 0x%08X..", hr);
      m_pAddrBook = nullptr;
      return zuLog.SetResult(E_MAPI_OPEN_ADDRESS_BOOK);
    }
  }
  ULONG_PTR ulParent = reinterpret_cast<ULONG_PTR>(hParent ? hParent : ::GetDesktopWindow());
  char caption[kCaptionBytes + 1] = {};
  const std::string text = DialogCaption(wsCaption);
  // Fits with a zero to spare, since DialogCaption returns at most 259 bytes and the buffer holds
  // 260 zeroed ones.
  std::memcpy(caption, text.data(), text.size());

  ADRPARM parm;
  std::memset(&parm, 0, sizeof parm);
  parm.ulFlags = kDialogFlags;
  parm.cDestFields = 1;
  parm.lpszCaption = caption;
  ADRLIST* pList = nullptr;
  ZU_LOG(ZuLogging::kLogInfo, u"MAPI-Calling Show UI...");
  const HRESULT hrDialog = m_pAddrBook->Address(&ulParent, &parm, &pList);
  if (FAILED(hrDialog)) {
    ZU_LOG(ZuLogging::kLogInfo, u"MAPI-Show UI return code 0x%08X...", hrDialog);
    if (pList) FreeAddressList(pList);
    return zuLog.SetResult(E_MAPI_ADDRESS_DIALOG);
  }
  // Success without a list counts as nothing chosen and returns 0.
  if (pList != nullptr) {
    // The set holds the lists expanded during one selection. Were it not cleared, a list chosen
    // again in a later dialog would add nobody.
    m_ExpandedLists.clear();
    const HRESULT hr = AddAddressListItemsToContactList(pList, contacts);
    m_ExpandedLists.clear();
    // An empty selection is only logged and falls through to the common release and the success
    // result.
    if (hr == E_MAPI_EMPTY_LIST) {
      ZU_LOG(ZuLogging::kLogInfo, u"CWindowsAddressBook::GetSelectedContacts - The selected address list was empty.");
    } else if (hr != 0) {
      ZU_LOG(ZuLogging::kLogError, u"CWindowsAddressBook::GetSelectedContacts - AddContactsToList Failed;");
      FreeAddressList(pList);
      return zuLog.SetResult(hr);
    }
    FreeAddressList(pList);
  }
  return 0;
}

// Opens one entry and handles it by its real type. Selected entries and members of lists both come
// through here, which makes the expansion recursive. Objects that are neither a person nor a list
// are passed over with success.
HRESULT CWindowsMAPI::AddEntry(const SPropValue* pValues, ULONG cValues, CContactList& contacts) {
  const SPropValue* pEntryID = GetPropertyValue(pValues, cValues, PR_ENTRYID);
  if (pEntryID == nullptr) return E_MAPI_ENTRY;
  ULONG ulType = 0;
  IUnknown* pObject = nullptr;
  // The null interface identifier asks for the standard interface of the object's type, which is
  // what the casts by ulType below rely on.
  const HRESULT hrOpen = m_pAddrBook->OpenEntry(
      pEntryID->Value.bin.cb, reinterpret_cast<LPENTRYID>(pEntryID->Value.bin.lpb), nullptr, 0, &ulType, &pObject);
  if (FAILED(hrOpen) || pObject == nullptr) return E_MAPI_ENTRY;
  HRESULT hr = 0;
  if (ulType == MAPI_MAILUSER) {
    hr = AddMailUserItemToContactList(static_cast<IMailUser*>(pObject), contacts);
  } else if (ulType == MAPI_DISTLIST) {
    // The list is recorded before it is expanded, which ends cycles: if A contains B and B
    // contains A, the second visit to A inserts nothing and is skipped. A list reached by two
    // routes is likewise expanded once.
    if (m_ExpandedLists.insert(EntryID(pEntryID)).second)
      hr = AddDistributionListItemsToContactList(static_cast<IDistList*>(pObject), contacts);
  }
  pObject->Release();
  return hr;
}

// Stops at the first entry that fails and hands its code up, leaving later entries unread.
HRESULT CWindowsMAPI::AddAddressListItemsToContactList(const ADRLIST* pList, CContactList& contacts) {
  if (pList == nullptr || pList->cEntries == 0) return E_MAPI_EMPTY_LIST;
  for (ULONG i = 0; i < pList->cEntries; ++i) {
    const HRESULT hr = AddEntry(pList->aEntries[i].rgPropVals, pList->aEntries[i].cValues, contacts);
    if (hr != 0) return hr;
  }
  return 0;
}

HRESULT CWindowsMAPI::AddMailUserItemToContactList(IMailUser* pUser, CContactList& contacts) {
  ULONG cValues = 0;
  SPropValue* pValues = nullptr;
  // A person rarely has all the properties. GetProps still succeeds then and marks the missing
  // ones with an error type, which GetPropertyValue does not match.
  const HRESULT hrProps = pUser->GetProps(
      reinterpret_cast<LPSPropTagArray>(const_cast<SizedSPropTagArray<15>*>(&kPersonTags)), 0, &cValues, &pValues);
  if (FAILED(hrProps) || pValues == nullptr) {
    if (pValues) m_pfnMAPIFreeBuffer(pValues);
    return E_MAPI_GET_PROPS;
  }
  const HRESULT hr = AddPropertyArrayItemToContactList(pValues, cValues, contacts);
  m_pfnMAPIFreeBuffer(pValues);
  return hr;
}

// Reads all the members in one query and sends each through AddEntry. An empty list skips the
// query, leaves pRows null and returns 0.
HRESULT CWindowsMAPI::AddDistributionListItemsToContactList(IDistList* pList, CContactList& contacts) {
  IMAPITable* pTable = nullptr;
  HRESULT hr = pList->GetContentsTable(0, &pTable);
  if (FAILED(hr) || pTable == nullptr) return FAILED(hr) ? hr : E_MAPI_ENTRY;
  ULONG nRows = 0;
  hr = pTable->GetRowCount(0, &nRows);
  SRowSet* pRows = nullptr;
  if (SUCCEEDED(hr) && nRows > 0) hr = pTable->QueryRows(static_cast<LONG>(nRows), 0, &pRows);
  if (FAILED(hr)) {
    FreeRows(pRows);
    pTable->Release();
    return hr;
  }
  // MAPI can report success with a nonzero warning code. The loop runs only while hr is 0, so such
  // a code would otherwise skip every member.
  hr = 0;
  for (ULONG i = 0; pRows != nullptr && i < pRows->cRows && hr == 0; ++i)
    hr = AddEntry(pRows->aRow[i].lpProps, pRows->aRow[i].cValues, contacts);
  FreeRows(pRows);
  pTable->Release();
  return hr;
}

// Gathers the fields of one person; a missing property gives an empty one. The e-mail address has
// three sources in turn: PR_EMAIL_ADDRESS_W, PR_SMTP_ADDRESS_A and the list of contact addresses.
CMapiPerson CWindowsMAPI::ReadPerson(const SPropValue* pValues, ULONG cValues) {
  CMapiPerson person;
  person.m_wsDisplayName = Wide(GetPropertyValue(pValues, cValues, PR_DISPLAY_NAME_W));
  person.m_EntryID = EntryID(GetPropertyValue(pValues, cValues, PR_ENTRYID));
  // An address of another kind (an internal directory path) is no e-mail address.
  person.m_wsEmailAddress = Wide(GetPropertyValue(pValues, cValues, PR_EMAIL_ADDRESS_W));
  // A directory path such as /O=ORG/CN=USER1 has no @ and is dropped, so that the next source is
  // tried.
  if (person.m_wsEmailAddress.find(u'@') == std::u16string::npos) person.m_wsEmailAddress.clear();
  if (person.m_wsEmailAddress.empty())
    person.m_wsEmailAddress = Wide(GetPropertyValue(pValues, cValues, PR_SMTP_ADDRESS_A));
  person.m_wsPrimaryFax = Wide(GetPropertyValue(pValues, cValues, PR_PRIMARY_FAX_NUMBER_W));
  person.m_wsHomePhone = Wide(GetPropertyValue(pValues, cValues, PR_HOME_TELEPHONE_NUMBER_W));
  person.m_wsHomeFax = Wide(GetPropertyValue(pValues, cValues, PR_HOME_FAX_NUMBER_W));
  person.m_wsBusinessFax = Wide(GetPropertyValue(pValues, cValues, PR_BUSINESS_FAX_NUMBER_W));
  person.m_wsBusinessPhone = Wide(GetPropertyValue(pValues, cValues, PR_BUSINESS_TELEPHONE_NUMBER_W));
  person.m_wsCompanyName = Wide(GetPropertyValue(pValues, cValues, PR_COMPANY_NAME_W));
  person.m_wsFirstName = Wide(GetPropertyValue(pValues, cValues, PR_GIVEN_NAME_W));
  person.m_wsLastName = Wide(GetPropertyValue(pValues, cValues, PR_SURNAME_W));
  person.m_wsTitle = Wide(GetPropertyValue(pValues, cValues, PR_DISPLAY_NAME_PREFIX_W));
  if (person.m_wsEmailAddress.empty()) {
    if (const SPropValue* pList = GetPropertyValue(pValues, cValues, PR_CONTACT_EMAIL_ADDRESSES_W)) {
      for (ULONG i = 0; pList->Value.MVszW.lppszW && i < pList->Value.MVszW.cValues; ++i) {
        const std::u16string wsValue = pList->Value.MVszW.lppszW[i] ? pList->Value.MVszW.lppszW[i] : u"";
        // The prefix is matched in capitals only, and entries of other kinds are skipped.
        if (wsValue.find(u"SMTP:") == std::u16string::npos) continue;
        // Keeps what follows the first colon, so SMTP:name@host gives name@host. The loop does not
        // stop at a match: with several, the last one wins.
        person.m_wsEmailAddress = wsValue.substr(wsValue.find(u':') + 1);
      }
    }
  }
  return person;
}

CAddressBookContact CWindowsMAPI::ToContact(const CMapiPerson& person) {
  CAddressBookContact contact;
  contact.m_wsDisplayName = person.m_wsDisplayName;
  // The identifier is set only when there is one, so SetEntryID is not called with a length of
  // zero.
  if (!person.m_EntryID.empty())
    contact.SetEntryID(static_cast<DWORD>(person.m_EntryID.size()), person.m_EntryID.data());
  contact.m_wsEmailAddress = person.m_wsEmailAddress;
  contact.m_wsPrimaryFax = person.m_wsPrimaryFax;
  contact.m_wsHomePhone = person.m_wsHomePhone;
  contact.m_wsHomeFax = person.m_wsHomeFax;
  contact.m_wsBusinessFax = person.m_wsBusinessFax;
  contact.m_wsBusinessPhone = person.m_wsBusinessPhone;
  contact.m_wsCompanyName = person.m_wsCompanyName;
  contact.m_wsFirstName = person.m_wsFirstName;
  contact.m_wsLastName = person.m_wsLastName;
  contact.m_wsTitle = person.m_wsTitle;
  return contact;
}

// Appends without looking for duplicates: a person chosen directly and also found in a chosen list
// appears twice.
HRESULT CWindowsMAPI::AddPropertyArrayItemToContactList(const SPropValue* pValues, ULONG cValues,
                                                        CContactList& contacts) {
  contacts.m_ContactList.push_back(ToContact(ReadPerson(pValues, cValues)));
  return 0;
}

// Compares the whole tag, type included, so a property returned as an error counts as absent. The
// result points into the given array and is valid only until that array is freed.
const SPropValue* CWindowsMAPI::GetPropertyValue(const SPropValue* pValues, ULONG cValues, ULONG ulTag) {
  for (ULONG i = 0; pValues != nullptr && i < cValues; ++i)
    if (pValues[i].ulPropTag == ulTag) return &pValues[i];
  return nullptr;
}

// Frees each row's property array and then the set that holds the pointers to them; the reverse
// order would read freed memory. Null is accepted, as a table may have given no rows.
void CWindowsMAPI::FreeRows(SRowSet* pRows) {
  if (pRows == nullptr) return;
  for (ULONG i = 0; i < pRows->cRows; ++i) m_pfnMAPIFreeBuffer(pRows->aRow[i].lpProps);
  m_pfnMAPIFreeBuffer(pRows);
}

// Follows the same order as FreeRows: the property arrays of the entries first, then the list
// itself.
HRESULT CWindowsMAPI::FreeAddressList(ADRLIST* pList) {
  if (pList == nullptr) return E_MAPI_EMPTY_LIST;
  for (ULONG i = 0; i < pList->cEntries; ++i) m_pfnMAPIFreeBuffer(pList->aEntries[i].rgPropVals);
  m_pfnMAPIFreeBuffer(pList);
  return 0;
}

// Can be called more than once: each member is cleared as it is given up, so the destructor finds
// nothing left after an explicit call. Initialize then returns false, because the library is gone.
HRESULT CWindowsMAPI::Uninitialize() {
  ZU_LOG_FUNCTION(u"WindowsMAPI::CWindowsMAPI::Uninitialize");
  if (m_pSession) {
    m_pSession->Release();
    m_pSession = nullptr;
  }
  if (m_pAddrBook) {
    m_pAddrBook->Release();
    m_pAddrBook = nullptr;
  }
  // Comes after the releases, since the interfaces need MAPI running, and before the library that
  // holds this function is unloaded.
  if (m_bInitialized && m_pfnMAPIUninitialize) m_pfnMAPIUninitialize();
  if (m_hMapiDll) {
    ZuWinApi::g_pKernelApi->FreeLibrary(m_hMapiDll);
    m_hMapiDll = nullptr;
    // The pointers lead into the unloaded library, so they are cleared along with its handle.
    m_pfnMAPIInitialize = nullptr;
    m_pfnMAPIUninitialize = nullptr;
    m_pfnMAPILogonEx = nullptr;
    m_pfnMAPIFreeBuffer = nullptr;
  }
  m_bInitialized = false;
  return 0;
}

}  // namespace WindowsMAPI
