/*
 * Adapts the phone book, address books and capabilities of a fax service to the interfaces the
 * speed dials are written against. A capability question fetches the matching object, asks it once
 * and disposes of it before returning. A book is instead wrapped in a port, which passes calls and
 * results through and stays with the caller. The port owns the service's reference and gives it
 * back when it is destroyed, so the caller has only the port to dispose of. The fax service comes
 * in with each call and is not kept here.
 */
#include "senddialog/speeddials/FaxServiceSpeedDials.h"

#include <new>

#include "faxservice/servicemodellib/FaxCapabilities.h"
#include "faxservice/servicemodellib/FaxPhoneBookInfo.h"
#include "faxservice/servicemodellib/FaxService.h"
#include "faxservice/servicemodellib/VedraAddressBook.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using ZuDeviceModel::IFaxService;

// The service's phone book; the port holds the reference it was handed.
class CPhoneBookPort : public IDisposableImpl, public ISpeedDialPhoneBook {
 public:
  // Takes over the caller's reference without adding one. The pointer must not be null, since the
  // destructor disposes of it untested; HandOutPort checks that before it builds a port.
  explicit CPhoneBookPort(ZuDeviceModel::IFaxPhoneBookInfo* pInfo) : m_pInfo(pInfo) {}
  ~CPhoneBookPort() override { m_pInfo->Dispose(); }
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetFaxPhoneBookEntriesFromDevice(std::vector<ZuDeviceModel::FaxPhoneBookEntryInfo>& entries) override {
    return m_pInfo->GetFaxPhoneBookEntriesFromDevice(entries);
  }
  HRESULT AddNewPhoneBookEntryToDevice(ZuDeviceModel::FaxPhoneBookEntryInfo entry,
                                       ZuUtils::IProgress* pProgress) override {
    // The entry is this call's own copy, so moving it on leaves the caller's entry whole. The
    // mediator's retry loop counts on that when it sends the same entry again.
    return m_pInfo->AddNewPhoneBookEntryToDevice(std::move(entry), pProgress);
  }
  HRESULT DeleteAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuUtils::IProgress* pProgress) override {
    return m_pInfo->DeleteAPhoneBookEntryToDevice(dwIDNumber, pProgress);
  }
  HRESULT EditAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuDeviceModel::FaxPhoneBookEntryInfo entry,
                                      ZuUtils::IProgress* pProgress) override {
    return m_pInfo->EditAPhoneBookEntryToDevice(dwIDNumber, std::move(entry), pProgress);
  }

 private:
  ZuDeviceModel::IFaxPhoneBookInfo* m_pInfo;
};

// The service's address books; the speed dials use its records as they are.
class CAddressBookPort : public IDisposableImpl, public ISpeedDialAddressBook {
 public:
  explicit CAddressBookPort(ZuDeviceModel::IVedraAddressBookInfo* pInfo) : m_pInfo(pInfo) {}
  ~CAddressBookPort() override { m_pInfo->Dispose(); }
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetVEDRAAddressBookListFromDevice(std::vector<SpeedDialAddressBook>* pBooks) override {
    return m_pInfo->GetVEDRAAddressBookListFromDevice(pBooks);
  }
  HRESULT GetVEDRAAddressBookEntries(std::u16string wsBookUuid, std::vector<SpeedDialAddressBookEntry>* pEntries,
                                     std::u16string wsTrailingSegment) override {
    // Each call replaces what the vector held, and the old contents are gone even when the read
    // then fails. A loop over several books with one vector therefore ends with the contacts of
    // the last book, not with a sum of them.
    pEntries->clear();
    return m_pInfo->GetVEDRAAddressBookEntries(std::move(wsBookUuid), pEntries, std::move(wsTrailingSegment));
  }
  HRESULT AddNewVedraAddressBookEntryToDevice(SpeedDialContact contact, ZuUtils::IProgress* pProgress) override {
    return m_pInfo->AddNewVedraAddressBookEntryToDevice(std::move(contact), pProgress);
  }
  HRESULT EditAVedraAddressBookContactEntryToDevice(std::u16string wsContactUuid, SpeedDialContact contact,
                                                    ZuUtils::IProgress* pProgress) override {
    return m_pInfo->EditAVedraAddressBookContactEntryToDevice(std::move(wsContactUuid), std::move(contact),
                                                              pProgress);
  }
  HRESULT DeleteAVedraAddressBookContactToDevice(std::u16string wsContactUuid,
                                                 ZuUtils::IProgress* pProgress) override {
    return m_pInfo->DeleteAVedraAddressBookContactToDevice(std::move(wsContactUuid), pProgress);
  }

 private:
  ZuDeviceModel::IVedraAddressBookInfo* m_pInfo;
};

// Hands the port of an object the service gave with one reference.
template <class TPort, class TView>
HRESULT HandOutPort(TView* pView, HRESULT hr, ISpeedDialPhoneBook** ppPhoneBook, ISpeedDialAddressBook** ppBook) {
  // A failure code passes through unchanged, while a success that brought no object becomes
  // E_NOINTERFACE, so S_OK from here means that a port exists.
  if (FAILED(hr) || pView == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
  TPort* pPort = new (std::nothrow) TPort(pView);
  if (pPort == nullptr) {
    // No port exists to own the reference, so it is given back here; otherwise the service's
    // object would leak.
    pView->Dispose();
    return E_OUTOFMEMORY;
  }
  // This reference belongs to the caller, who ends it with Dispose, as the mediator does when it
  // releases its books.
  pPort->AddRef();
  // The template is built for both port types, and each implements just one of the two interfaces,
  // so a direct conversion to the other would not compile. The cast through IDisposable is settled
  // at run time instead. Callers pass null for the interface their port lacks.
  if (ppPhoneBook) *ppPhoneBook = dynamic_cast<ISpeedDialPhoneBook*>(static_cast<IDisposable*>(pPort));
  if (ppBook) *ppBook = dynamic_cast<ISpeedDialAddressBook*>(static_cast<IDisposable*>(pPort));
  return S_OK;
}

class CFaxServiceSpeedDials : public ISpeedDialService {
 public:
  // When the capabilities cannot be had, the flag is left unwritten, so the caller must set it
  // beforehand or check the result, as the mediator does both.
  HRESULT IsVedraAddressBookSupported(IFaxService* pService, bool* pbSupported) override {
    ZuDeviceModel::IFaxCapabilities* pCaps = nullptr;
    HRESULT hr = pService->GetCapabilities(&pCaps);
    if (FAILED(hr) || pCaps == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = pCaps->IsVedraAddressBookSupported(pbSupported);
    pCaps->Dispose();
    return hr;
  }

  HRESULT GetFaxPhoneBookCapabilities(
      IFaxService* pService,
      ZuDeviceModel::FaxPhoneBookCapabilities* pCapabilities) override {
    ZuDeviceModel::IFaxCapabilities* pCaps = nullptr;
    HRESULT hr = pService->GetCapabilities(&pCaps);
    if (FAILED(hr) || pCaps == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = pCaps->GetFaxPhoneBookCapabilities(pCapabilities);
    pCaps->Dispose();
    return hr;
  }

  // Contact limits come from the address book's own capabilities object, not from the fax
  // capabilities that the two questions above use.
  HRESULT GetVedraAddressBookContactCapabilities(
      IFaxService* pService, SpeedDialContactCapabilities* pCapabilities) override {
    ZuDeviceModel::IVedraAddressBookCapabilities* pCaps = nullptr;
    HRESULT hr = pService->GetVEDRAAddressBookCapabilities(&pCaps);
    if (FAILED(hr) || pCaps == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = pCaps->GetVedraAddressBookContactCapabilities(pCapabilities);
    pCaps->Dispose();
    return hr;
  }

  // The out pointer is null after any failure, which lets the mediator pass its member directly
  // and test it later to see whether a book is held.
  HRESULT GetFaxPhoneBookInfo(IFaxService* pService, ISpeedDialPhoneBook** ppInfo) override {
    *ppInfo = nullptr;
    ZuDeviceModel::IFaxPhoneBookInfo* pInfo = nullptr;
    const HRESULT hr = pService->GetFaxPhoneBookInfo(&pInfo);
    return HandOutPort<CPhoneBookPort>(pInfo, hr, ppInfo, nullptr);
  }

  HRESULT GetVEDRAAddressBookInfo(IFaxService* pService, ISpeedDialAddressBook** ppInfo) override {
    *ppInfo = nullptr;
    ZuDeviceModel::IVedraAddressBookInfo* pInfo = nullptr;
    const HRESULT hr = pService->GetVEDRAAddressBookInfo(&pInfo);
    return HandOutPort<CAddressBookPort>(pInfo, hr, nullptr, ppInfo);
  }
};

}  // namespace

// The instance is built on the first call, which C++ makes safe across threads, and lives until
// the program ends. Callers get a reference and must not free it.
ISpeedDialService& FaxServiceSpeedDials() {
  static CFaxServiceSpeedDials service;
  return service;
}

}  // namespace ZuDovecastBusinessLogicLib
