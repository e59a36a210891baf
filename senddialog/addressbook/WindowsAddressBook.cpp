/*
 * Reaches the user's Windows Address Book through a library loaded at run time. Opening comes
 * first: it finds the library, calls its WABOpen and sets the flag that the list, add, edit and
 * delete operations test before anything else. Listing, adding and deleting go through the
 * personal address book's container, while editing opens each entry directly by its stored
 * identifier. The same contact values travel both ways, so an identifier filled in by listing is
 * what editing and deleting later rely on. Buffers handed out by the library go back through its
 * own object, and each interface obtained is released by the method that used it.
 */
#include "senddialog/addressbook/WindowsAddressBook.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <vector>

#include "foundation/logging/Logging.h"
#include "foundation/utils/Environment.h"
#include "platform/file/Paths.h"
#include "platform/module/Library.h"
#include "platform/registry/Registry.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace WindowsAddressBook {
namespace {

constexpr char16_t kDllPathKey[] = u"Software\\Microsoft\\WAB\\DLLPath";
constexpr ULONG kContactColumnCount = 14;

// The registry's library path; empty without a value. `bTyped` tells that the query reported a type.
std::u16string RegistryLibraryPath(bool& bTyped) {
  // Asks for the value twice, first for type and size, then for the data. The type is kept even if
  // the second query fails, so bTyped can be true with an empty path.
  ZU_LOG_FUNCTION(u"WindowsAddressBook::RegistryLibraryPath");
  bTyped = false;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDllPathKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return {};
  std::u16string wsPath;
  DWORD dwType = REG_NONE;
  DWORD cb = 0;
  if (RegQueryValueExW(hKey, nullptr, nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS) {
    // An odd byte count is rounded up to whole characters and one more is added: 7 bytes become 8,
    // and the buffer gets 5 zeroed units.
    if (cb % 2 != 0) ++cb;
    std::vector<WCHAR> buffer(cb / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(hKey, nullptr, nullptr, &dwType, reinterpret_cast<LPBYTE>(buffer.data()), &cb) ==
        ERROR_SUCCESS) {
      ZU_LOG(ZuLogging::kLogInfo, u"Get wab dll path from reg success");
      // Registry strings need not end in a zero, so the scan stops at the first zero or at the
      // number of units really read.
      const size_t nUnits = cb / sizeof(WCHAR);
      size_t nLength = 0;
      while (nLength < nUnits && buffer[nLength] != 0) ++nLength;
      wsPath.assign(buffer.data(), nLength);
    }
  }
  bTyped = dwType != REG_NONE;
  RegCloseKey(hKey);
  return wsPath;
}

// A bare name would load a copy planted beside the module: the fallback is named by its full path.
std::u16string SystemLibraryPath() {
  WCHAR szSystem[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(szSystem, MAX_PATH);
  // A result of MAX_PATH or more is the size that would have been needed, with no folder written,
  // so the fixed path replaces it as it does for 0.
  std::u16string wsFolder = (n > 0 && n < MAX_PATH) ? std::u16string(szSystem, n) : u"C:\\Windows\\System32";
  // Neither branch leaves the folder empty, which back() requires.
  if (wsFolder.back() != u'\\') wsFolder += u'\\';
  return wsFolder + u"WAB32.DLL";
}

// Wraps a text as a property value without copying it. The value points into the string, which
// must stay alive and unchanged until the call that takes the value has returned.
SPropValue Text(ULONG ulTag, std::u16string& wsValue) {
  SPropValue v{};
  v.ulPropTag = ulTag;
  v.Value.lpszW = wsValue.data();
  return v;
}

}  // namespace

CWindowsAddressBook::CWindowsAddressBook() {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CWindowsAddressBook::CWindowsAddressBook");
}

// The book and the WAB object are released before the library is unloaded, because the code of
// their Release methods lives in that library.
CWindowsAddressBook::~CWindowsAddressBook() {
  if (!m_bOpened) return;
  if (m_pAddrBook) m_pAddrBook->Release();
  if (m_pWABObject) m_pWABObject->Release();
  if (m_hWabDll) FreeLibrary(m_hWabDll);
}

HRESULT CWindowsAddressBook::OpenDefaultAddressBook() {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CWindowsAddressBook::OpenDefaultAddressBook");
  bool bTyped = false;
  std::u16string wsPath = RegistryLibraryPath(bTyped);
  // LoadLibraryW does not expand variables such as %SystemRoot%, so a path from the registry is
  // expanded first. A path that is empty after this falls back to the system folder.
  if (bTyped) wsPath = ZuUtils::ExpandEnvironment(wsPath);
  if (wsPath.empty()) wsPath = SystemLibraryPath();
  ZU_LOG(ZuLogging::kLogInfo, u"Loading %s", wsPath.c_str());
  m_hWabDll = LoadLibraryW(wsPath.c_str());
  if (m_hWabDll == nullptr) return S_OK;
  m_pfnWABOpen = zu::ProcAs<LPWABOPEN>(GetProcAddress(m_hWabDll, "WABOpen"));
  if (m_pfnWABOpen == nullptr) return S_OK;
  // One call yields both the book, used to open entries, and the WAB object, used to allocate and
  // free buffers. Only its success sets m_bOpened.
  const HRESULT hr = m_pfnWABOpen(&m_pAddrBook, &m_pWABObject, nullptr, 0);
  if (SUCCEEDED(hr)) m_bOpened = true;
  else ZU_LOG(ZuLogging::kLogError, u"WABOpen failed: 0x%08X", static_cast<DWORD>(hr));
  return S_OK;
}

// Resets the pointer after freeing, so one variable can serve two calls in a row, as it does for
// DeleteProps and SetProps in SaveEditedContacts.
void CWindowsAddressBook::FreeProblems(LPSPropProblemArray& pProblems) {
  if (pProblems && m_pWABObject) m_pWABObject->FreeBuffer(pProblems);
  pProblems = nullptr;
}

// Gets the identifier of the personal address book and opens it as a container. On success the
// caller owns one reference and must release it. With bRequireObject false, success may still come
// with a null container, which the caller has to test.
HRESULT CWindowsAddressBook::OpenPersonalAddressBook(ULONG ulFlags, LPABCONT* ppContainer, bool bRequireObject) {
  *ppContainer = nullptr;
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Calling GetPAB now...");
  ULONG cbPab = 0;
  LPENTRYID pPab = nullptr;
  if (FAILED(m_pAddrBook->GetPAB(&cbPab, &pPab))) {
    if (pPab) m_pWABObject->FreeBuffer(pPab);
    return ZU_E_WAB_GET_PAB;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Calling OpenEntry now...");
  ULONG ulType = 0;
  LPUNKNOWN pUnknown = nullptr;
  const HRESULT hr = m_pAddrBook->OpenEntry(cbPab, pPab, nullptr, ulFlags, &ulType, &pUnknown);
  // The identifier is needed only for the open, so it is freed before the result is looked at and
  // no return below has to care for it.
  if (pPab) m_pWABObject->FreeBuffer(pPab);
  // The book answers the container's own object for the personal address book's identifier.
  if (FAILED(hr) || (bRequireObject && pUnknown == nullptr)) {
    if (pUnknown) pUnknown->Release();
    return ZU_E_WAB_OPEN_PAB;
  }
  *ppContainer = static_cast<LPABCONT>(pUnknown);
  return S_OK;
}

// Reads the container's table row by row and appends one contact for each person. A closed book
// leaves the caller's list as it was; after that check the list is emptied, so a later error
// returns it empty.
HRESULT CWindowsAddressBook::GetAllContacts(CAddressBookContactList& contacts) {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CWindowsAddressBook::GetAllContacts");
  if (!m_bOpened) return zuLog.SetResult(ZU_E_WAB_NOT_OPEN);
  contacts.m_ContactList.clear();
  LPABCONT pContainer = nullptr;
  if (HRESULT hr = OpenPersonalAddressBook(0, &pContainer, false); FAILED(hr)) return zuLog.SetResult(hr);
  if (pContainer == nullptr) return zuLog.SetResult(ZU_E_WAB_OPEN_PAB);

  ZU_LOG(ZuLogging::kLogInfo, u"Calling GetContentsTable now...");
  LPMAPITABLE pTable = nullptr;
  HRESULT hrStep = pContainer->GetContentsTable(MAPI_UNICODE, &pTable);
  // Common exit once the container is held: it releases the table if there is one, then the
  // container, and logs the code it returns.
  auto release = [&](HRESULT hr) {
    if (pTable) pTable->Release();
    pContainer->Release();
    return zuLog.SetResult(hr);
  };
  if (FAILED(hrStep) || pTable == nullptr) return release(ZU_E_WAB_CONTENTS_TABLE);

  ZU_LOG(ZuLogging::kLogInfo, u"Calling SetColumns now...");
  // The count must equal the number of tags listed, as SetColumns reads that many. A field added
  // to the switch below also needs its tag here, or it never arrives.
  SizedSPropTagArray<kContactColumnCount> columns = {
      kContactColumnCount,
      {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_EMAIL_ADDRESS_W, PR_OBJECT_TYPE, PR_PRIMARY_FAX_NUMBER_W,
       PR_HOME_TELEPHONE_NUMBER_W, PR_HOME_FAX_NUMBER_W, PR_BUSINESS_FAX_NUMBER_W, PR_BUSINESS_TELEPHONE_NUMBER_W,
       PR_COMPANY_NAME_W, PR_GIVEN_NAME_W, PR_SURNAME_W, PR_DISPLAY_NAME_PREFIX_W, PR_CONTACT_EMAIL_ADDRESSES_W}};
  if (FAILED(pTable->SetColumns(columns.get(), 0))) return release(ZU_E_WAB_SET_COLUMNS);
  ZU_LOG(ZuLogging::kLogInfo, u"Calling SeekRow now...");
  if (FAILED(pTable->SeekRow(BOOKMARK_BEGINNING, 0, nullptr))) return release(ZU_E_WAB_SEEK_ROW);

  ZU_LOG(ZuLogging::kLogInfo, u"Calling Loop WAB now...");
  for (;;) {
    ZU_LOG(ZuLogging::kLogInfo, u"Calling QueryRows now...");
    LPSRowSet pRows = nullptr;
    // Rows come one at a time. The end of the table is a successful query with zero rows, whose
    // row set still has to be freed. A failed query also ends the walk, and the contacts read so
    // far are returned with S_OK.
    if (FAILED(pTable->QueryRows(1, 0, &pRows)) || pRows == nullptr) break;
    if (pRows->cRows == 0) {
      m_pWABObject->FreeBuffer(pRows);
      break;
    }
    for (ULONG r = 0; r < pRows->cRows; ++r) {
      const SRow& row = pRows->aRow[r];
      // The object type is sought in a pass of its own, so the decision does not depend on where
      // that column stands in the row.
      bool bPerson = false;
      for (ULONG i = 0; i < row.cValues; ++i)
        if (row.lpProps[i].ulPropTag == PR_OBJECT_TYPE && row.lpProps[i].Value.ul == MAPI_MAILUSER) bPerson = true;
      // A distribution list is passed over; the walk reads on.
      if (bPerson) {
        ZU_LOG(ZuLogging::kLogInfo, u"Getting Property values now...");
        CAddressBookContact contact;
        for (ULONG i = 0; i < row.cValues; ++i) {
          const SPropValue& v = row.lpProps[i];
          std::u16string* pField = nullptr;
          // The full tag is compared, type included. A column without a value comes back with an
          // error type in its tag, matches no case and leaves the field empty.
          switch (v.ulPropTag) {
            case PR_DISPLAY_NAME_W: pField = &contact.m_wsDisplayName; break;
            case PR_EMAIL_ADDRESS_W: pField = &contact.m_wsEmailAddress; break;
            case PR_PRIMARY_FAX_NUMBER_W: pField = &contact.m_wsPrimaryFax; break;
            case PR_HOME_TELEPHONE_NUMBER_W: pField = &contact.m_wsHomePhone; break;
            case PR_HOME_FAX_NUMBER_W: pField = &contact.m_wsHomeFax; break;
            case PR_BUSINESS_FAX_NUMBER_W: pField = &contact.m_wsBusinessFax; break;
            case PR_BUSINESS_TELEPHONE_NUMBER_W: pField = &contact.m_wsBusinessPhone; break;
            case PR_COMPANY_NAME_W: pField = &contact.m_wsCompanyName; break;
            case PR_GIVEN_NAME_W: pField = &contact.m_wsFirstName; break;
            case PR_SURNAME_W: pField = &contact.m_wsLastName; break;
            case PR_DISPLAY_NAME_PREFIX_W: pField = &contact.m_wsTitle; break;
            case PR_ENTRYID: contact.SetEntryID(v.Value.bin.cb, v.Value.bin.lpb); break;
            default: break;
          }
          // The assignment copies the text, which has to happen before the row's buffer is freed
          // below.
          if (pField && v.Value.lpszW) *pField = v.Value.lpszW;
        }
        contacts.m_ContactList.push_back(contact);
      }
      // Each row's property array is a separate allocation, so it is freed here, for skipped rows
      // too, and the row set itself after the loop.
      m_pWABObject->FreeBuffer(row.lpProps);
    }
    m_pWABObject->FreeBuffer(pRows);
  }
  return release(S_OK);
}

// Fills the caller's array and returns the count: 10 texts, or 11 values with the object type,
// which stands second. There is no bounds check, so the arrays in AddContacts and
// SaveEditedContacts must grow with it. The primary fax number is not among the values. The
// contact must not change until SetProps is done, since the values point into it.
ULONG CWindowsAddressBook::ContactProps(CAddressBookContact& c, bool bWithType, SPropValue* pValues) {
  ULONG n = 0;
  pValues[n++] = Text(PR_DISPLAY_NAME_W, c.m_wsDisplayName);
  if (bWithType) {
    pValues[n] = SPropValue{};
    pValues[n].ulPropTag = PR_OBJECT_TYPE;
    pValues[n++].Value.l = static_cast<LONG>(MAPI_MAILUSER);
  }
  pValues[n++] = Text(PR_EMAIL_ADDRESS_W, c.m_wsEmailAddress);
  pValues[n++] = Text(PR_HOME_TELEPHONE_NUMBER_W, c.m_wsHomePhone);
  pValues[n++] = Text(PR_HOME_FAX_NUMBER_W, c.m_wsHomeFax);
  pValues[n++] = Text(PR_BUSINESS_FAX_NUMBER_W, c.m_wsBusinessFax);
  pValues[n++] = Text(PR_BUSINESS_TELEPHONE_NUMBER_W, c.m_wsBusinessPhone);
  pValues[n++] = Text(PR_COMPANY_NAME_W, c.m_wsCompanyName);
  pValues[n++] = Text(PR_GIVEN_NAME_W, c.m_wsFirstName);
  pValues[n++] = Text(PR_SURNAME_W, c.m_wsLastName);
  pValues[n++] = Text(PR_DISPLAY_NAME_PREFIX_W, c.m_wsTitle);
  return n;
}

// Handles each contact on its own: a failure is noted and the loop goes on. If the first contact
// fails in CreateEntry and the third in SaveChanges, the result is ZU_E_WAB_SAVE_CHANGES, and the
// second is still stored.
HRESULT CWindowsAddressBook::AddContacts(CAddressBookContactList& contacts) {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CWindowsAddressBook::AddContacts");
  if (!m_bOpened) return zuLog.SetResult(ZU_E_WAB_NOT_OPEN);
  if (contacts.m_ContactList.empty()) return S_OK;
  LPABCONT pContainer = nullptr;
  // Asks for the highest access the book will grant, since entries are to be created in the
  // container.
  if (HRESULT hr = OpenPersonalAddressBook(MAPI_BEST_ACCESS, &pContainer, true); FAILED(hr))
    return zuLog.SetResult(hr);

  HRESULT hrResult = S_OK;
  for (CAddressBookContact& contact : contacts.m_ContactList) {
    LPMAPIPROP pEntry = nullptr;
    if (FAILED(pContainer->CreateEntry(0, nullptr, CREATE_CHECK_DUP_STRICT, &pEntry)) || pEntry == nullptr) {
      if (pEntry) pEntry->Release();
      hrResult = ZU_E_WAB_CREATE_ENTRY;
      continue;
    }
    contact.FormatDisplayName();
    // ContactProps does not write the primary number, so a contact with no other fax number would
    // lose it. It moves to the business fax when a company is named, otherwise to the home fax.
    if (contact.m_wsHomeFax.empty() && contact.m_wsBusinessFax.empty() && !contact.m_wsPrimaryFax.empty()) {
      if (!contact.m_wsCompanyName.empty()) contact.m_wsBusinessFax = contact.m_wsPrimaryFax;
      else contact.m_wsHomeFax = contact.m_wsPrimaryFax;
    }
    SPropValue values[11];
    const ULONG n = ContactProps(contact, true, values);
    LPSPropProblemArray pProblems = nullptr;
    // Starts as a failure, so an exception caught below is treated like a failed SetProps.
    HRESULT hrSet = E_FAIL;
    try {
      hrSet = pEntry->SetProps(n, values, &pProblems);
    } catch (const std::exception& e) {
      ZU_LOG(ZuLogging::kLogError, u"Caught exception %S while calling function SetProps.", e.what());
    }
    // Releasing the entry without SaveChanges drops it, so no half-filled contact is stored.
    if (FAILED(hrSet)) {
      FreeProblems(pProblems);
      pEntry->Release();
      hrResult = ZU_E_WAB_SET_PROPS;
      continue;
    }
    if (FAILED(pEntry->SaveChanges(0))) hrResult = ZU_E_WAB_SAVE_CHANGES;
    // SetProps can succeed as a whole and still report single properties it refused, so the
    // problem array is freed on this path too.
    FreeProblems(pProblems);
    pEntry->Release();
  }
  pContainer->Release();
  return zuLog.SetResult(hrResult);
}

// Writes each contact back to the entry its identifier names. Contacts without an identifier, or
// whose entry does not open, are skipped. Failures of single contacts are only logged, so S_OK
// does not mean that every contact was saved.
HRESULT CWindowsAddressBook::SaveEditedContacts(CAddressBookContactList& contacts) {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CWindowsAddressBook::SaveEditedContacts");
  if (!m_bOpened) return zuLog.SetResult(ZU_E_WAB_NOT_OPEN);
  for (CAddressBookContact& contact : contacts.m_ContactList) {
    if (contact.m_cbEntryID == 0 || contact.m_pEntryID == nullptr) continue;
    ULONG ulType = 0;
    LPUNKNOWN pUnknown = nullptr;
    m_pAddrBook->OpenEntry(contact.m_cbEntryID, reinterpret_cast<LPENTRYID>(contact.m_pEntryID), nullptr,
                           MAPI_MODIFY, &ulType, &pUnknown);
    // The returned object, not the result code, decides whether the entry can be edited.
    if (pUnknown == nullptr) continue;
    auto* pUser = static_cast<IMailUser*>(pUnknown);

    // The stored display name is removed before the rebuilt one is set. A failure here is only
    // logged, because SetProps below writes the name anyway.
    SizedSPropTagArray<1> displayName = {1, {PR_DISPLAY_NAME_W}};
    LPSPropProblemArray pProblems = nullptr;
    try {
      if (FAILED(pUser->DeleteProps(displayName.get(), &pProblems)))
        ZU_LOG(ZuLogging::kLogError, u"lpMailUser->DeleteProps - Failed!");
    } catch (const std::exception& e) {
      ZU_LOG(ZuLogging::kLogError, u"Caught exception %S while calling function DeleteProps.", e.what());
    }
    FreeProblems(pProblems);

    // Must come before ContactProps, whose values point into the display name string.
    contact.FormatDisplayName();
    // Ten values, as the object type is left out: the entry already exists and keeps its own.
    SPropValue values[10];
    const ULONG n = ContactProps(contact, false, values);
    HRESULT hrSet = E_FAIL;
    try {
      hrSet = pUser->SetProps(n, values, &pProblems);
    } catch (const std::exception& e) {
      ZU_LOG(ZuLogging::kLogError, u"Caught exception %S while calling function SetProps.", e.what());
    }
    if (FAILED(hrSet)) {
      ZU_LOG(ZuLogging::kLogError, u"lpMailUser->SetProps - Failed!");
      FreeProblems(pProblems);
      pUser->Release();
      continue;
    }
    if (FAILED(pUser->SaveChanges(0))) ZU_LOG(ZuLogging::kLogError, u"lpMailUser->SaveChanges - Failed!");
    FreeProblems(pProblems);
    pUser->Release();
  }
  return S_OK;
}

// Builds a list of all the identifiers and deletes them in one call. The head is allocated first
// and the rest is attached to it with AllocateMore, so freeing the head frees everything.
HRESULT CWindowsAddressBook::DeleteContacts(CAddressBookContactList& contacts) {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CWindowsAddressBook::DeleteContacts");
  if (!m_bOpened) return zuLog.SetResult(ZU_E_WAB_NOT_OPEN);
  if (contacts.m_ContactList.empty()) return S_OK;
  LPABCONT pContainer = nullptr;
  if (HRESULT hr = OpenPersonalAddressBook(0, &pContainer, true); FAILED(hr)) return zuLog.SetResult(hr);

  LPVOID pHead = nullptr;
  if (FAILED(m_pWABObject->AllocateBuffer(sizeof(ENTRYLIST), &pHead)) || pHead == nullptr) {
    pContainer->Release();
    return zuLog.SetResult(ZU_E_WAB_OPEN_PAB);
  }
  auto* pList = static_cast<LPENTRYLIST>(pHead);
  const ULONG nCount = static_cast<ULONG>(contacts.m_ContactList.size());
  // The head starts as a valid empty list; the count is set only after the array has been filled.
  pList->cValues = 0;
  pList->lpbin = nullptr;
  LPVOID pArray = nullptr;
  bool bBuilt = SUCCEEDED(m_pWABObject->AllocateMore(nCount * sizeof(SBinary), pHead, &pArray)) && pArray;
  if (bBuilt) {
    pList->lpbin = static_cast<SBinary*>(pArray);
    ULONG i = 0;
    for (const CAddressBookContact& contact : contacts.m_ContactList) {
      SBinary& entry = pList->lpbin[i++];
      // Each element is blanked before the contact is checked, because the count covers skipped
      // contacts too. With three contacts, the second lacking an identifier, the list has 3
      // elements and the middle one has length 0.
      entry.cb = 0;
      entry.lpb = nullptr;
      if (contact.m_cbEntryID == 0 || contact.m_pEntryID == nullptr) continue;
      LPVOID pBytes = nullptr;
      if (FAILED(m_pWABObject->AllocateMore(contact.m_cbEntryID, pHead, &pBytes)) || pBytes == nullptr) {
        bBuilt = false;
        break;
      }
      std::memcpy(pBytes, contact.m_pEntryID, contact.m_cbEntryID);
      entry.cb = contact.m_cbEntryID;
      entry.lpb = static_cast<LPBYTE>(pBytes);
    }
    pList->cValues = nCount;
  }
  // A list that could not be built whole would delete only part of what was asked.
  if (!bBuilt) {
    m_pWABObject->FreeBuffer(pHead);
    pContainer->Release();
    return zuLog.SetResult(ZU_E_WAB_OPEN_PAB);
  }
  const HRESULT hrDelete = pContainer->DeleteEntries(pList, 0);
  m_pWABObject->FreeBuffer(pHead);
  pContainer->Release();
  return zuLog.SetResult(FAILED(hrDelete) ? ZU_E_WAB_DELETE_ENTRIES : S_OK);
}

}  // namespace WindowsAddressBook
