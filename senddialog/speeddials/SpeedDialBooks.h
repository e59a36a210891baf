#pragma once
// The device books the speed dials live in, as the send dialog uses them: the fax phone book (entries keyed by
// the IDNumber the dialog chooses) and the device's address book (contacts keyed by the identifier the device
// gives), with the limits and the support flag of the fax capabilities.
//
// The mediator reaches them through ISpeedDialService, which hands out each object for the session's fax
// service. The operations carry the names and arguments of the fax service's own phone-book and address-book
// objects, so that a service that offers them is bound by forwarding alone.
#include <string>
#include <vector>

#include "faxmapping/helpers/FaxPhoneBookRecords.h"
#include "faxmapping/helpers/VedraAddressBookRecords.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {
class IFaxService;
}

namespace ZuDovecastBusinessLogicLib {

// Results of the speed-dial operations.
constexpr HRESULT E_ZU_SPEED_DIALS_UNAVAILABLE = static_cast<HRESULT>(0x83E8C6FF);  // device, book or list
constexpr HRESULT E_ZU_CREDENTIALS_CANCELLED = static_cast<HRESULT>(0x83E8C6B5);
constexpr HRESULT E_ZU_CREDENTIALS_REFUSED = static_cast<HRESULT>(0x83E8C6C5);
constexpr HRESULT E_ZU_SPEED_DIALS_FULL = static_cast<HRESULT>(0x83E8C6B6);
constexpr HRESULT E_ZU_CONNECTION_CANCELLED = static_cast<HRESULT>(0x83E8C6C6);

// The device's address-book records, as the fax service gives them.
using SpeedDialAddressBook = ZuDeviceModel::VedraAddressBook;
using SpeedDialContact = ZuDeviceModel::VedraAddressBookContact;
using SpeedDialAddressBookEntry = ZuDeviceModel::VedraAddressBookEntry;
// Of the contact limits the speed dials use the longest fax number and last name.
using SpeedDialContactCapabilities = ZuDeviceModel::VedraAddressBookContactCapInfo;

class ISpeedDialPhoneBook : public virtual IDisposable {
 public:
  // Read afresh from the device, in book order; groups included.
  virtual HRESULT GetFaxPhoneBookEntriesFromDevice(std::vector<ZuDeviceModel::FaxPhoneBookEntryInfo>& entries) = 0;
  virtual HRESULT AddNewPhoneBookEntryToDevice(ZuDeviceModel::FaxPhoneBookEntryInfo entry,
                                               ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT DeleteAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT EditAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuDeviceModel::FaxPhoneBookEntryInfo entry,
                                              ZuUtils::IProgress* pProgress) = 0;
};

class ISpeedDialAddressBook : public virtual IDisposable {
 public:
  virtual HRESULT GetVEDRAAddressBookListFromDevice(std::vector<SpeedDialAddressBook>* pBooks) = 0;
  // Empties the list first.
  virtual HRESULT GetVEDRAAddressBookEntries(std::u16string wsBookUuid,
                                             std::vector<SpeedDialAddressBookEntry>* pEntries,
                                             std::u16string wsTrailingSegment) = 0;
  virtual HRESULT AddNewVedraAddressBookEntryToDevice(SpeedDialContact contact, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT EditAVedraAddressBookContactEntryToDevice(std::u16string wsContactUuid, SpeedDialContact contact,
                                                            ZuUtils::IProgress* pProgress) = 0;
  // A UUID that may not enter a URL gives 0x80070057 without a request.
  virtual HRESULT DeleteAVedraAddressBookContactToDevice(std::u16string wsContactUuid,
                                                         ZuUtils::IProgress* pProgress) = 0;
};

// What a fax service offers the speed dials. Each getter hands out one reference for the caller.
class ISpeedDialService {
 public:
  virtual HRESULT IsVedraAddressBookSupported(ZuDeviceModel::IFaxService* pService, bool* pbSupported) = 0;
  virtual HRESULT GetFaxPhoneBookCapabilities(ZuDeviceModel::IFaxService* pService,
                                              ZuDeviceModel::FaxPhoneBookCapabilities* pCapabilities) = 0;
  virtual HRESULT GetVedraAddressBookContactCapabilities(ZuDeviceModel::IFaxService* pService,
                                                         SpeedDialContactCapabilities* pCapabilities) = 0;
  virtual HRESULT GetFaxPhoneBookInfo(ZuDeviceModel::IFaxService* pService, ISpeedDialPhoneBook** ppInfo) = 0;
  virtual HRESULT GetVEDRAAddressBookInfo(ZuDeviceModel::IFaxService* pService, ISpeedDialAddressBook** ppInfo) = 0;

 protected:
  ~ISpeedDialService() = default;
};

}  // namespace ZuDovecastBusinessLogicLib
