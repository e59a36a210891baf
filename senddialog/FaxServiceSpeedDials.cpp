/*
 * Adapts a fax service's phone book, address books and capabilities to the interfaces the speed
 * dials use. One shared object takes the requests and asks the given IFaxService for the matching
 * object. Capability objects are queried and disposed of within the call, while a phone book or
 * address book is wrapped in a port that the caller keeps and that forwards the device calls. The
 * three headers tested below decide at compile time which parts exist. Results come back as
 * HRESULTs, which callers must test before they use an output.
 */
#include "senddialog/FaxServiceSpeedDials.h"

#include <new>

#include "faxservice/servicemodellib/FaxService.h"

#if __has_include("faxservice/servicemodellib/FaxPhoneBookInfo.h")
#include "faxservice/servicemodellib/FaxPhoneBookInfo.h"
#define ZU_SPEED_DIALS_PHONE_BOOK 1
#endif
#if __has_include("faxservice/servicemodellib/FaxCapabilities.h")
#include "faxservice/servicemodellib/FaxCapabilities.h"
#define ZU_SPEED_DIALS_CAPABILITIES 1
#endif
#if __has_include("faxservice/servicemodellib/VedraAddressBook.h")
#include "faxservice/servicemodellib/VedraAddressBook.h"
#define ZU_SPEED_DIALS_ADDRESS_BOOK 1
#endif

namespace ZuDovecastBusinessLogicLib {
namespace {

using ZuDeviceModel::IFaxService;

#ifdef ZU_SPEED_DIALS_PHONE_BOOK
// The service's phone book; the port holds the reference it was handed.
class CPhoneBookPort : public IDisposableImpl, public ISpeedDialPhoneBook {
 public:
  explicit CPhoneBookPort(ZuDeviceModel::IFaxPhoneBookInfo* pInfo) : m_pInfo(pInfo) {}
  // Balances the reference taken over by the constructor, which adds none of its own; an AddRef
  // there would need a second Dispose here.
  ~CPhoneBookPort() override { m_pInfo->Dispose(); }
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetFaxPhoneBookEntriesFromDevice(std::vector<ZuDeviceModel::FaxPhoneBookEntryInfo>& entries) override {
    return m_pInfo->GetFaxPhoneBookEntriesFromDevice(entries);
  }
  HRESULT AddNewPhoneBookEntryToDevice(ZuDeviceModel::FaxPhoneBookEntryInfo entry,
                                       ZuUtils::IProgress* pProgress) override {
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
#endif

#ifdef ZU_SPEED_DIALS_ADDRESS_BOOK
// The braces fill SpeedDialContact by position, so this order must follow the order of its
// members; Full below copies the same four fields back by name.
SpeedDialContact ContactOf(const ZuDeviceModel::VedraAddressBookContact& c) {
  return {c.UUID, c.AddressBookID, c.Name, c.FaxNumber};
}

// The service's address books, in the speed dials' fields.
class CAddressBookPort : public IDisposableImpl, public ISpeedDialAddressBook {
 public:
  explicit CAddressBookPort(ZuDeviceModel::IVedraAddressBookInfo* pInfo) : m_pInfo(pInfo) {}
  ~CAddressBookPort() override { m_pInfo->Dispose(); }
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetVEDRAAddressBookListFromDevice(std::vector<SpeedDialAddressBook>* pBooks) override {
    std::vector<ZuDeviceModel::VedraAddressBook> books;
    const HRESULT hr = m_pInfo->GetVEDRAAddressBookListFromDevice(&books);
    // The output is replaced even when the call failed, so it keeps no entries of an earlier call;
    // whatever the service had delivered by then is passed on along with its error.
    pBooks->clear();
    for (const auto& book : books) pBooks->push_back({book.UUID});
    return hr;
  }
  HRESULT GetVEDRAAddressBookEntries(std::u16string wsBookUuid, std::vector<SpeedDialAddressBookEntry>* pEntries,
                                     std::u16string wsTrailingSegment) override {
    std::vector<ZuDeviceModel::VedraAddressBookEntry> entries;
    const HRESULT hr =
        m_pInfo->GetVEDRAAddressBookEntries(std::move(wsBookUuid), &entries, std::move(wsTrailingSegment));
    pEntries->clear();
    // Groups are passed on too, marked by the last field, so leaving them out is up to the caller.
    for (const auto& e : entries) pEntries->push_back({e.UUID, e.Name, ContactOf(e.Contact), e.IsGroup});
    return hr;
  }
  HRESULT AddNewVedraAddressBookEntryToDevice(SpeedDialContact contact, ZuUtils::IProgress* pProgress) override {
    return m_pInfo->AddNewVedraAddressBookEntryToDevice(Full(contact), pProgress);
  }
  HRESULT EditAVedraAddressBookContactEntryToDevice(std::u16string wsContactUuid, SpeedDialContact contact,
                                                    ZuUtils::IProgress* pProgress) override {
    return m_pInfo->EditAVedraAddressBookContactEntryToDevice(std::move(wsContactUuid), Full(contact), pProgress);
  }
  HRESULT DeleteAVedraAddressBookContactToDevice(std::u16string wsContactUuid,
                                                 ZuUtils::IProgress* pProgress) override {
    return m_pInfo->DeleteAVedraAddressBookContactToDevice(std::move(wsContactUuid), pProgress);
  }

 private:
  // A fax contact: the fields the speed dial gives, the name also as the last name the device limits.
  static ZuDeviceModel::VedraAddressBookContact Full(const SpeedDialContact& c) {
    ZuDeviceModel::VedraAddressBookContact full;
    full.UUID = c.UUID;
    full.AddressBookID = c.AddressBookID;
    full.Name = c.Name;
    full.FaxNumber = c.FaxNumber;
    return full;
  }

  ZuDeviceModel::IVedraAddressBookInfo* m_pInfo;
};
#endif

// Hands the port of an object the service gave with one reference.
template <class TPort, class TView>
HRESULT HandOutPort(TView* pView, HRESULT hr, ISpeedDialPhoneBook** ppPhoneBook, ISpeedDialAddressBook** ppBook) {
  // A success code without an object becomes E_NOINTERFACE, so S_OK from here means that a port
  // was made. A failing HRESULT goes back unchanged.
  if (FAILED(hr) || pView == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
  TPort* pPort = new (std::nothrow) TPort(pView);
  if (pPort == nullptr) {
    // No port exists whose destructor could release pView, so its reference is given back here;
    // otherwise it would leak.
    pView->Dispose();
    return E_OUTOFMEMORY;
  }
  pPort->AddRef();
  // Each port implements only one of the two interfaces, and a static cast to the other would not
  // compile. The dynamic cast compiles for both ports, and the caller passes null for the output
  // that does not apply.
  if (ppPhoneBook) *ppPhoneBook = dynamic_cast<ISpeedDialPhoneBook*>(static_cast<IDisposable*>(pPort));
  if (ppBook) *ppBook = dynamic_cast<ISpeedDialAddressBook*>(static_cast<IDisposable*>(pPort));
  return S_OK;
}

class CFaxServiceSpeedDials : public ISpeedDialService {
 public:
  HRESULT IsVedraAddressBookSupported([[maybe_unused]] IFaxService* pService, bool* pbSupported) override {
#ifdef ZU_SPEED_DIALS_CAPABILITIES
    ZuDeviceModel::IFaxCapabilities* pCaps = nullptr;
    HRESULT hr = pService->GetCapabilities(&pCaps);
    // On this early return *pbSupported stays as the caller set it, so the HRESULT has to be read
    // first.
    if (FAILED(hr) || pCaps == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = pCaps->IsVedraAddressBookSupported(pbSupported);
    // The answer is already in hr, since pCaps must not be used once its reference is given back.
    pCaps->Dispose();
    return hr;
#else
    *pbSupported = false;
    return E_NOTIMPL;
#endif
  }

  HRESULT GetFaxPhoneBookCapabilities(
      [[maybe_unused]] IFaxService* pService,
      [[maybe_unused]] ZuDeviceModel::FaxPhoneBookCapabilities* pCapabilities) override {
#ifdef ZU_SPEED_DIALS_CAPABILITIES
    ZuDeviceModel::IFaxCapabilities* pCaps = nullptr;
    HRESULT hr = pService->GetCapabilities(&pCaps);
    if (FAILED(hr) || pCaps == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = pCaps->GetFaxPhoneBookCapabilities(pCapabilities);
    pCaps->Dispose();
    return hr;
#else
    return E_NOTIMPL;
#endif
  }

  HRESULT GetVedraAddressBookContactCapabilities(
      [[maybe_unused]] IFaxService* pService, [[maybe_unused]] SpeedDialContactCapabilities* pCapabilities) override {
#ifdef ZU_SPEED_DIALS_ADDRESS_BOOK
    ZuDeviceModel::IVedraAddressBookCapabilities* pCaps = nullptr;
    HRESULT hr = pService->GetVEDRAAddressBookCapabilities(&pCaps);
    if (FAILED(hr) || pCaps == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    ZuDeviceModel::VedraAddressBookContactCapInfo info{};
    hr = pCaps->GetVedraAddressBookContactCapabilities(&info);
    pCaps->Dispose();
    // The output is written only on success, so a failed query leaves the caller's limits as they
    // were. The braces go by position: fax number first, last name second.
    if (SUCCEEDED(hr)) *pCapabilities = {info.FaxNumber, info.LastName};
    return hr;
#else
    return E_NOTIMPL;
#endif
  }

  HRESULT GetFaxPhoneBookInfo([[maybe_unused]] IFaxService* pService, ISpeedDialPhoneBook** ppInfo) override {
    *ppInfo = nullptr;
#ifdef ZU_SPEED_DIALS_PHONE_BOOK
    ZuDeviceModel::IFaxPhoneBookInfo* pInfo = nullptr;
    const HRESULT hr = pService->GetFaxPhoneBookInfo(&pInfo);
    return HandOutPort<CPhoneBookPort>(pInfo, hr, ppInfo, nullptr);
#else
    return E_NOTIMPL;
#endif
  }

  HRESULT GetVEDRAAddressBookInfo([[maybe_unused]] IFaxService* pService, ISpeedDialAddressBook** ppInfo) override {
    *ppInfo = nullptr;
#ifdef ZU_SPEED_DIALS_ADDRESS_BOOK
    ZuDeviceModel::IVedraAddressBookInfo* pInfo = nullptr;
    const HRESULT hr = pService->GetVEDRAAddressBookInfo(&pInfo);
    return HandOutPort<CAddressBookPort>(pInfo, hr, nullptr, ppInfo);
#else
    return E_NOTIMPL;
#endif
  }
};

}  // namespace

ISpeedDialService& FaxServiceSpeedDials() {
  // Built on the first call, which C++ guarantees to happen once even with several threads, and
  // kept until the program ends; callers get a reference and must not delete it.
  static CFaxServiceSpeedDials service;
  return service;
}

}  // namespace ZuDovecastBusinessLogicLib
