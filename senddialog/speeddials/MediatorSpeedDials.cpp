// The device's speed dials: which book serves as the list, the list read from it, and the entries added,
// changed and removed on the device (on the command thread), each change followed by a fresh read.
#include <new>

#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/kernel/Time.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

using ZuDeviceModel::FaxPhoneBookEntryInfo;

// The device's address book takes this many speed dials, whatever it reports.
constexpr INT kAddressBookSpeedDials = 99;
// An address-book contact the device keeps refusing as a conflict is sent this many times at most.
constexpr DWORD kMaxContactConflicts = 10;
// The pause before an empty list of address books is asked for a second time, used after a contact
// has been added.
constexpr DWORD kRelistWaitMs = 2000;
constexpr DWORD kAnswerNoFrontEnd = 487;
constexpr HRESULT ZU_E_DEVICE_NOT_INSTALLED = static_cast<HRESULT>(0x83E8E8F8);
constexpr HRESULT ZU_E_DEVICE_NOT_OPENED = static_cast<HRESULT>(0x83E8E8FA);
// Facility 0x19 with a low word of 0x194, which is 404. DeleteWithRetries compares the whole code
// with it.
constexpr HRESULT kHttpNotFound = static_cast<HRESULT>(0x80190194);

// The HTTP status of a code made from one (facility 0x19), else 0.
DWORD HttpStatus(HRESULT hr) {
  // The mask drops the severity bit and the two below it, leaving the facility. For 0x80190199 the
  // upper part gives 0x19 and the low word 0x199, so the answer is 409; E_FAIL, 0x80004005, has
  // facility 0 and gives 0.
  const DWORD dw = static_cast<DWORD>(hr);
  return ((dw >> 16) & 0x1FFF) == 0x19 ? (dw & 0xFFFF) : 0;
}

// What a failed delete is offered again for: 1 the connection, 2 a busy device, 0 nothing.
int RetryKind(HRESULT hr) {
  // Only the two device codes count as a connection failure, and a plain E_FAIL is taken as a busy
  // device. HTTP codes give 0, so a delete that meets one is not offered again.
  if (hr == ZU_E_DEVICE_NOT_INSTALLED || hr == ZU_E_DEVICE_NOT_OPENED) return 1;
  return hr == E_FAIL ? 2 : 0;
}

// The identifier the map numbers so, walking it in key order; the fallback when none.
std::u16string IdentifierOf(const std::map<std::u16string, DWORD>& map, DWORD dwNumber, const char16_t* pszNone) {
  // The map is keyed by identifier, so finding a number takes a walk. With "a" numbered 1 and "b"
  // numbered 2, the number 2 gives "b"; were two identifiers to share a number, the first in key
  // order would win.
  for (const auto& [wsID, dwMapped] : map)
    if (dwMapped == dwNumber) return wsID;
  return pszNone;
}

// The pointer is taken by reference so that the member itself becomes null. Later null tests
// depend on that, and a second release does nothing.
template <class T>
void Release(T*& p) {
  if (p) p->Dispose();
  p = nullptr;
}

}  // namespace

// With both members null, the next request for a book fetches a new port from the fax service
// instead of using one from a closed device model.
void CDovecastDialogMediator::ReleaseSpeedDialBooks() {
  Release(m_pPhoneBookInfo);
  Release(m_pAddressBookInfo);
}

// The flag decides which limits are read, which book is fetched and listed, and which way a
// removal goes. Adding and changing have a separate method for each kind of book instead.
void CDovecastDialogMediator::SetDeviceSupportVEDRAAddBook(bool bSupported) {
  m_bAddressBookSupported = bSupported ? 1 : 0;
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"The device's address book serves as the speed dials: %d", bSupported ? 1 : 0);
}

// Fetches the book that the flag selects, in spite of its name. S_OK therefore does not promise a
// phone book, and callers still have to test the pointer they are going to use.
HRESULT CDovecastDialogMediator::GetFaxPhoneBookInfoInterface(ZuUtils::IProgress* pProgress) {
  if (m_bAddressBookSupported && m_pAddressBookInfo) return S_OK;
  if (m_pPhoneBookInfo) return S_OK;
  if (pProgress) pProgress->SetProgress(0.0, 0);
  // Whether the model opened is judged by the fax service pointer on the next line, not by this
  // call's result.
  if (m_pFaxService == nullptr) InitDeviceModel(pProgress);
  if (m_pFaxService == nullptr || m_pSpeedDialService == nullptr) return E_ZU_SPEED_DIALS_UNAVAILABLE;
  // The early returns above guarantee that the member written here is still null, so no held
  // reference is overwritten and lost.
  const HRESULT hr = m_bAddressBookSupported
                         ? m_pSpeedDialService->GetVEDRAAddressBookInfo(m_pFaxService, &m_pAddressBookInfo)
                         : m_pSpeedDialService->GetFaxPhoneBookInfo(m_pFaxService, &m_pPhoneBookInfo);
  return FAILED(hr) ? E_ZU_SPEED_DIALS_UNAVAILABLE : S_OK;
}

// Fetches the address book whatever the flag says; the contact changes use this one. A book
// already held is kept, so repeated calls cost nothing.
HRESULT CDovecastDialogMediator::GetVEDRAAddressBookInfoInterface(ZuUtils::IProgress* pProgress) {
  if (m_pAddressBookInfo) return S_OK;
  if (pProgress) pProgress->SetProgress(0.0, 0);
  if (m_pFaxService == nullptr) InitDeviceModel(pProgress);
  if (m_pFaxService == nullptr || m_pSpeedDialService == nullptr) return E_ZU_SPEED_DIALS_UNAVAILABLE;
  return FAILED(m_pSpeedDialService->GetVEDRAAddressBookInfo(m_pFaxService, &m_pAddressBookInfo))
             ? E_ZU_SPEED_DIALS_UNAVAILABLE
             : S_OK;
}

// The answer is S_OK on every path, so a caller cannot learn from it whether the limits were read.
// Limits that could not be read keep their earlier values in the dialog state.
HRESULT CDovecastDialogMediator::GetFaxPhoneBookCapabilities(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::GetFaxPhoneBookCapabilities");
  ZuUtils::CProgressAggregator steps(pProgress, 4);
  if (InitDeviceModel(&steps) != S_OK || GetCapabilitiesInterface(pProgress) != S_OK) {
    steps.NextStep(0);
    return S_OK;
  }
  if (m_pSpeedDialService == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"The fax service offers no speed dials.");
    return S_OK;
  }
  try {
    bool bSupported = false;
    // A failed question leaves the flag as it was, so the branch below then follows the last known
    // answer.
    if (SUCCEEDED(m_pSpeedDialService->IsVedraAddressBookSupported(m_pFaxService, &bSupported)))
      SetDeviceSupportVEDRAAddBook(bSupported);
    if (m_bAddressBookSupported) {
      SpeedDialContactCapabilities caps{};
      if (SUCCEEDED(m_pSpeedDialService->GetVedraAddressBookContactCapabilities(m_pFaxService, &caps))) {
        m_DialogState.m_nMaxSpeedDials = kAddressBookSpeedDials;
        // A speed dial has one name, and on this path it is bounded by the contact's limit for the
        // last name.
        m_DialogState.m_nMaxSpeedDialNameLength = static_cast<INT>(caps.LastName);
        m_DialogState.m_nMaxSpeedDialNumberLength = static_cast<INT>(caps.FaxNumber);
      }
    } else {
      ZuDeviceModel::FaxPhoneBookCapabilities caps{};
      if (SUCCEEDED(m_pSpeedDialService->GetFaxPhoneBookCapabilities(m_pFaxService, &caps))) {
        m_DialogState.m_nMaxSpeedDials = static_cast<INT>(caps.MaxEntries);
        m_DialogState.m_nMaxSpeedDialNameLength = static_cast<INT>(caps.MaxNameLength);
        m_DialogState.m_nMaxSpeedDialNumberLength = static_cast<INT>(caps.MaxPhoneNumberLength);
      }
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory is only logged. Whatever had been stored before it stays, and the
    // dialog goes on.
    ZU_LOG(ZuLogging::kLogException, u"Reading the speed-dial limits: 0x%08X", static_cast<DWORD>(E_OUTOFMEMORY));
  }
  return S_OK;
}

// Needs a held address book and an empty vector, since nothing here clears the entries when the
// device lists no book. The result is that of the last call made: the last book's contacts, or the
// list itself when there is no book.
HRESULT CDovecastDialogMediator::ReadAddressBookEntries(std::vector<SpeedDialAddressBookEntry>& entries,
                                                        bool bRelistWhenEmpty) {
  m_AddressBooks.clear();
  HRESULT hr = m_pAddressBookInfo->GetVEDRAAddressBookListFromDevice(&m_AddressBooks);
  // Only an add asks for this second look. An empty list is then requested once more after 2000
  // ms, during which the calling thread is blocked; if it is empty again, no contacts are read.
  if (m_AddressBooks.empty() && bRelistWhenEmpty) {
    Sleep(kRelistWaitMs);
    hr = m_pAddressBookInfo->GetVEDRAAddressBookListFromDevice(&m_AddressBooks);
  }
  // The port empties the vector on each call, so the last book's contacts are what remains.
  // GetVEDRAAddBookID also settles on the last book, so the list shown and the book written to
  // agree.
  for (const SpeedDialAddressBook& book : m_AddressBooks)
    hr = m_pAddressBookInfo->GetVEDRAAddressBookEntries(book.UUID, &entries, u"");
  return hr;
}

HRESULT CDovecastDialogMediator::GetFaxSpeedDialEntriesFromDevice(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::GetFaxSpeedDialEntriesFromDevice");
  ZuUtils::CProgressAggregator steps(pProgress, 4);
  steps.SetProgress(0.0, kProgressMessageText, u"Getting Fax Speed Dial Entries ...");
  if (InitDeviceModel(&steps) != S_OK || GetFaxPhoneBookInfoInterface(&steps) != S_OK) {
    steps.NextStep(0);
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  // Starts as a failure because neither branch may apply, for instance when the book held is not
  // the kind the flag selects.
  HRESULT hr = E_ZU_SPEED_DIALS_UNAVAILABLE;
  if (m_bAddressBookSupported && m_pAddressBookInfo) {
    m_AddressBookEntries.clear();
    hr = ReadAddressBookEntries(m_AddressBookEntries, false);
  } else if (!m_bAddressBookSupported && m_pPhoneBookInfo) {
    m_PhoneBookEntries.clear();
    hr = m_pPhoneBookInfo->GetFaxPhoneBookEntriesFromDevice(m_PhoneBookEntries);
  }
  // Leaving here keeps the dialog's list as it was; it is replaced only after a successful read,
  // although the mediator's own vector has already been cleared.
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"Unabe to retrieve the Speed Dial Entries from the device.");
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  steps.NextStep(0);
  if (m_bAddressBookSupported)
    m_DialogState.SetSpeedDialEntries(m_AddressBookEntries);
  else
    m_DialogState.SetSpeedDialEntries(m_PhoneBookEntries);
  steps.NextStep(0);
  return S_OK;
}

HRESULT CDovecastDialogMediator::GetVEDRAAddBookID(std::u16string& wsID) {
  if (m_pAddressBookInfo == nullptr) return E_ZU_SPEED_DIALS_UNAVAILABLE;
  std::vector<SpeedDialAddressBook> books;
  const HRESULT hr = m_pAddressBookInfo->GetVEDRAAddressBookListFromDevice(&books);
  if (books.empty()) return m_pAddressBookInfo->GetVEDRAAddressBookListFromDevice(&books);
  // Each pass overwrites the identifier, so with several books the last one listed is chosen.
  for (const SpeedDialAddressBook& book : books) wsID = book.UUID;
  return hr;
}

// A cancel, an answer of 487 (no front end) or a negative answer ends the change: trying again would loop on the
// command thread, writing to the device.
bool CDovecastDialogMediator::RetryAfterConnectionError(HRESULT hrShown) {
  const DWORD dwAnswer = ShowDialog(kDialogConnectionError, static_cast<DWORD>(hrShown), IDS_SEND);
  // The answer is unsigned, so the sign test needs the cast: 0xFFFFFFFF becomes -1 and ends the
  // change. Any answer not ruled out here means another try.
  return dwAnswer != kAnswerCancel && dwAnswer != kAnswerNoFrontEnd && static_cast<LONG>(dwAnswer) >= 0;
}

// Needs a held phone book. A failed or empty first read is repeated once, and the second outcome
// is shown without a check, so a book that really is empty costs two reads and gives an empty
// list.
void CDovecastDialogMediator::RereadPhoneBook() {
  std::vector<FaxPhoneBookEntryInfo> entries;
  const HRESULT hr = m_pPhoneBookInfo->GetFaxPhoneBookEntriesFromDevice(entries);
  if (FAILED(hr) || entries.empty()) {
    entries.clear();
    m_pPhoneBookInfo->GetFaxPhoneBookEntriesFromDevice(entries);
  }
  m_DialogState.SetSpeedDialEntries(entries);
}

// The entry is taken by reference because its number may move up on the way; afterwards the caller
// sees the number that was last tried.
HRESULT CDovecastDialogMediator::AddNewPhoneBookEntry(FaxPhoneBookEntryInfo& entry) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::AddNewPhoneBookEntry");
  ZuUtils::CProgressAggregator steps(nullptr, 1);
  steps.SetProgress(0.0, 0);
  if (InitDeviceModel(&steps) != S_OK) {
    steps.NextStep(0);
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  if (GetFaxPhoneBookInfoInterface(&steps) != S_OK || m_pPhoneBookInfo == nullptr)
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  if (const HRESULT hr = AskForCredentials(); hr != S_OK) return zuLog.SetResult(hr);
  // The pointer tested before the credentials step may have become null during it, and the loop
  // below would then call through a null pointer.
  if (m_pPhoneBookInfo == nullptr) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  HRESULT hrResult = S_OK;
  for (;;) {
    const HRESULT hr = m_pPhoneBookInfo->AddNewPhoneBookEntryToDevice(entry, nullptr);
    if (SUCCEEDED(hr)) break;
    // With a limit of 99 and an entry numbered 98, a conflict moves it to 99, and a conflict there
    // ends the loop as full because 99 <= 99. Both sides are widened to 64 bits so that the signed
    // limit and the unsigned number compare by value.
    if (HttpStatus(hr) == 409) {
      // The number is taken: the next one, until the book's last number is taken too.
      if (static_cast<LONGLONG>(m_DialogState.m_nMaxSpeedDials) <= static_cast<LONGLONG>(entry.IDNumber)) {
        hrResult = E_ZU_SPEED_DIALS_FULL;
        break;
      }
      ++entry.IDNumber;
      continue;
    }
    ZU_LOG(ZuLogging::kLogError, u"Adding the phone-book entry failed: 0x%08X", static_cast<DWORD>(hr));
    // The user is shown the code that MapConnectionTypeToError gives, while the device's own code
    // goes to the log alone. Giving up returns at once, without reading the list again.
    if (!RetryAfterConnectionError(MapConnectionTypeToError())) return zuLog.SetResult(E_ZU_CONNECTION_CANCELLED);
  }
  // Reached after success and after a full book alike, so the dialog shows what the device holds
  // now even when nothing was added.
  RereadPhoneBook();
  return zuLog.SetResult(hrResult);
}

HRESULT CDovecastDialogMediator::AddNewVEDRAAddBookEntry(const SpeedDialAddressBookEntry& entry) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::AddNewVEDRAAddBookEntry");
  ZuUtils::CProgressAggregator steps(nullptr, 1);
  steps.SetProgress(0.0, 0);
  if (InitDeviceModel(&steps) != S_OK) {
    steps.NextStep(0);
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  if (GetVEDRAAddressBookInfoInterface(&steps) != S_OK || m_pAddressBookInfo == nullptr)
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  if (const HRESULT hr = AskForCredentials(); hr != S_OK) return zuLog.SetResult(hr);
  if (m_pAddressBookInfo == nullptr) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  // The contact is copied because its book identifier is filled in from the device below, and the
  // caller's entry is const.
  SpeedDialContact contact = entry.Contact;
  if (FAILED(GetVEDRAAddBookID(contact.AddressBookID))) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  HRESULT hrResult = S_OK;
  DWORD dwConflicts = 0;
  for (;;) {
    const HRESULT hr = m_pAddressBookInfo->AddNewVedraAddressBookEntryToDevice(contact, nullptr);
    if (SUCCEEDED(hr)) break;
    const DWORD dwStatus = HttpStatus(hr);
    if (dwStatus == 409) {
      // A contact has no number to move up, so the same data is sent again. The count rises before
      // the test: conflicts one to nine continue and the tenth ends the loop, making ten sends.
      // Tries after a connection error do not reset it.
      if (++dwConflicts < kMaxContactConflicts) continue;
      hrResult = E_ZU_SPEED_DIALS_UNAVAILABLE;
      break;
    }
    // The device's answer 413 is taken as a full address book; sending the contact again would not
    // help, so the user is not asked.
    if (dwStatus == 413) {
      hrResult = E_ZU_SPEED_DIALS_FULL;
      break;
    }
    ZU_LOG(ZuLogging::kLogError, u"Adding the address-book contact failed: 0x%08X", static_cast<DWORD>(hr));
    if (!RetryAfterConnectionError(MapConnectionTypeToError())) return zuLog.SetResult(E_ZU_CONNECTION_CANCELLED);
  }
  std::vector<SpeedDialAddressBookEntry> entries;
  // The result is not looked at: the dialog gets whatever was read, and the add's own outcome is
  // what the caller receives.
  ReadAddressBookEntries(entries, true);
  m_DialogState.SetSpeedDialEntries(entries);
  return zuLog.SetResult(hrResult);
}

HRESULT CDovecastDialogMediator::EditPhoneBookEntry(const DWORD& dwIDNumber, FaxPhoneBookEntryInfo entry) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::EditPhoneBookEntry");
  ZuUtils::CProgressAggregator steps(nullptr, 1);
  steps.SetProgress(0.0, 0);
  // The device model is not opened separately here; the call opens it itself when no fax service
  // is held yet.
  if (GetFaxPhoneBookInfoInterface(&steps) != S_OK || m_pPhoneBookInfo == nullptr)
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  if (const HRESULT hr = AskForCredentials(); hr != S_OK) return zuLog.SetResult(hr);
  if (m_pPhoneBookInfo == nullptr) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  // Unlike an add, a change has no conflict case: any failure goes to the user, and only success
  // or giving up ends the loop.
  for (;;) {
    const HRESULT hr = m_pPhoneBookInfo->EditAPhoneBookEntryToDevice(dwIDNumber, entry, nullptr);
    if (SUCCEEDED(hr)) break;
    ZU_LOG(ZuLogging::kLogError, u"Changing the phone-book entry failed: 0x%08X", static_cast<DWORD>(hr));
    if (!RetryAfterConnectionError(MapConnectionTypeToError())) return zuLog.SetResult(E_ZU_CONNECTION_CANCELLED);
  }
  RereadPhoneBook();
  return S_OK;
}

// A number that no contact of the list carries is refused before anything goes to the device or the user.
HRESULT CDovecastDialogMediator::EditVEDRAAddrEntry(const DWORD& dwNumber, SpeedDialAddressBookEntry entry) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::EditVEDRAAddrEntry");
  ZuUtils::CProgressAggregator steps(nullptr, 1);
  steps.SetProgress(0.0, 0);
  if (GetVEDRAAddressBookInfoInterface(&steps) != S_OK || m_pAddressBookInfo == nullptr)
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  // The number shown in the dialog means nothing to the device, which knows contacts by
  // identifier. This copy of the list's map translates it, and is taken before the prompt and the
  // device calls.
  m_EditMap = m_DialogState.m_SpeedDialList.m_DeviceAddressBookMap;
  const std::u16string wsContact = IdentifierOf(m_EditMap, dwNumber, u"");
  if (wsContact.empty()) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  if (const HRESULT hr = AskForCredentials(); hr != S_OK) return zuLog.SetResult(hr);
  if (m_pAddressBookInfo == nullptr) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  std::u16string wsBook;
  if (FAILED(GetVEDRAAddBookID(wsBook))) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  SpeedDialContact contact = entry.Contact;
  // Both identifiers are set here whatever the entry carried, so the change goes to the contact
  // that was looked up, in the book the device names now.
  contact.UUID = wsContact;
  contact.AddressBookID = wsBook;
  for (;;) {
    const HRESULT hr = m_pAddressBookInfo->EditAVedraAddressBookContactEntryToDevice(wsContact, contact, nullptr);
    if (SUCCEEDED(hr)) break;
    ZU_LOG(ZuLogging::kLogError, u"Changing the address-book contact failed: 0x%08X", static_cast<DWORD>(hr));
    if (!RetryAfterConnectionError(MapConnectionTypeToError())) return zuLog.SetResult(E_ZU_CONNECTION_CANCELLED);
  }
  // GetVEDRAAddBookID leaves its argument untouched when it finds no book, so without the clearing
  // the identifier from before the change could pass for a new one.
  wsBook.clear();
  if (FAILED(GetVEDRAAddBookID(wsBook))) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  std::vector<SpeedDialAddressBookEntry> entries;
  m_pAddressBookInfo->GetVEDRAAddressBookEntries(wsBook, &entries, u"");
  m_DialogState.SetSpeedDialEntries(entries);
  return S_OK;
}

// Offers the failures the user can cure (the connection, a busy device) again, by the kind of the first one.
// A cancel closes the device model. A delete of what is gone already counts as done; any other failure is
// returned, so the caller keeps the row checked.
template <class Remove>
HRESULT CDovecastDialogMediator::DeleteWithRetries(const Remove& remove, bool& bCancelled) {
  bCancelled = false;
  HRESULT hr = remove();
  // The kind is fixed by the first failure. If a busy device (2) is followed by a device that
  // cannot be opened (1), the loop ends and that second code is returned without another question.
  const int nKind = RetryKind(hr);
  while (nKind != 0 && RetryKind(hr) == nKind) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Deleting the speed dial failed: 0x%08X", static_cast<DWORD>(hr));
    if (!RetryAfterConnectionError(nKind == 1 ? MapConnectionTypeToError() : E_ZU_DEVICE_BUSY)) {
      // The model is closed before returning, so the flag tells the caller to leave at once: the
      // book it was using may no longer be there to read from.
      UninitDeviceModel();
      bCancelled = true;
      return E_ZU_CONNECTION_CANCELLED;
    }
    hr = remove();
  }
  return hr == kHttpNotFound || SUCCEEDED(hr) ? S_OK : hr;
}

// Serves both kinds of book and hands over to the contact version when the address book is in use.
// Each removal opens the model if needed, deletes, refreshes the list and closes the model.
HRESULT CDovecastDialogMediator::RemoveSpeedDialEntryFromDevice(const DWORD& dwNumber) {
  if (m_bAddressBookSupported) return RemoveVEDRAAddrSpeedDialEnrtyFromDevice(dwNumber);
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::RemoveSpeedDialEntryFromDevice");
  ZuUtils::CProgressAggregator steps(nullptr, 1);
  steps.SetProgress(0.0, 0);
  if (InitDeviceModel(&steps) != S_OK) {
    steps.NextStep(0);
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  if (GetFaxPhoneBookInfoInterface(&steps) != S_OK || m_pPhoneBookInfo == nullptr) {
    UninitDeviceModel();
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  if (const HRESULT hr = AskForCredentials(); hr != S_OK) {
    UninitDeviceModel();
    return zuLog.SetResult(hr);
  }
  if (m_pPhoneBookInfo == nullptr) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  // The parameter is a reference to the caller's number; the copy keeps every retry on the same
  // entry even if that number changes while a dialog is shown.
  const DWORD dwID = dwNumber;
  bool bCancelled = false;
  const HRESULT hr =
      DeleteWithRetries([&] { return m_pPhoneBookInfo->DeleteAPhoneBookEntryToDevice(dwID, nullptr); }, bCancelled);
  if (bCancelled) return zuLog.SetResult(hr);
  // The list is refreshed after a failed delete too, and before the model is closed, because the
  // read goes through the book pointer. The delete's own result is still what is returned.
  RereadPhoneBook();
  UninitDeviceModel();
  return zuLog.SetResult(hr);
}

HRESULT CDovecastDialogMediator::RemoveVEDRAAddrSpeedDialEnrtyFromDevice(const DWORD& dwNumber) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::RemoveVEDRAAddrSpeedDialEnrtyFromDevice");
  ZuUtils::CProgressAggregator steps(nullptr, 1);
  steps.SetProgress(0.0, 0);
  if (InitDeviceModel(&steps) != S_OK) {
    steps.NextStep(0);
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  if (GetVEDRAAddressBookInfoInterface(&steps) != S_OK) {
    UninitDeviceModel();
    return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  }
  if (m_pAddressBookInfo == nullptr) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  if (const HRESULT hr = AskForCredentials(); hr != S_OK) {
    UninitDeviceModel();
    return zuLog.SetResult(hr);
  }
  if (m_pAddressBookInfo == nullptr) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  // The batch's first removal fixes the numbers: the list is renumbered after each one.
  if (m_RemovalMap.empty()) m_RemovalMap = m_DialogState.m_SpeedDialList.m_DeviceAddressBookMap;
  // With a, b and c numbered 1 to 3, a batch removing 1 and 2 first deletes a, after which the
  // dialog numbers b as 1 and c as 2. The map kept from the start still gives b for 2, where the
  // new list would give c.
  const std::u16string wsContact = IdentifierOf(m_RemovalMap, dwNumber, u" ");
  bool bCancelled = false;
  const HRESULT hr = DeleteWithRetries(
      [&] { return m_pAddressBookInfo->DeleteAVedraAddressBookContactToDevice(wsContact, nullptr); }, bCancelled);
  if (bCancelled) return zuLog.SetResult(hr);
  std::u16string wsBook;
  if (FAILED(GetVEDRAAddBookID(wsBook))) return zuLog.SetResult(E_ZU_SPEED_DIALS_UNAVAILABLE);
  std::vector<SpeedDialAddressBookEntry> entries;
  m_pAddressBookInfo->GetVEDRAAddressBookEntries(wsBook, &entries, u"");
  m_DialogState.SetSpeedDialEntries(entries);
  // The other contacts keep their numbers for the batch's next removal. Once the map is empty, the
  // following removal copies the dialog's map afresh.
  m_RemovalMap.erase(wsContact);
  // Adding and changing leave the model open, but a removal closes it, so the next one in a batch
  // opens it and fetches its book anew.
  UninitDeviceModel();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDovecastBusinessLogicLib
