#pragma once
// The address books kept on the device: listed, their entries read, books, contacts and groups created, edited
// and deleted; and their limits.
#include <string>
#include <vector>

#include "faxmapping/helpers/VedraAddressBookRecords.h"
#include "faxservice/servicemodellib/CapabilitiesBase.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

// The capability type of address books.
constexpr DWORD kVedraAddressBookCapabilitiesType = 4;

class IVedraAddressBookInfo : public virtual IDisposable {
 public:
  // Readers go to the device on every call.
  virtual HRESULT GetVEDRAAddressBookListFromDevice(std::vector<VedraAddressBook>* pBooks) = 0;
  virtual HRESULT GetVEDRAAddressBookEntries(std::u16string wsBookUuid, std::vector<VedraAddressBookEntry>* pEntries,
                                             std::u16string wsTrailingSegment) = 0;
  // Writers: a create returns no identifier of the new object. A UUID that may not enter a URL gives
  // 0x80070057 without a request.
  virtual HRESULT AddNewVedraAddressBookEntryToDevice(VedraAddressBookContact contact,
                                                      ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT EditAVedraAddressBookContactEntryToDevice(std::u16string wsContactUuid,
                                                            VedraAddressBookContact contact,
                                                            ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT DeleteAVedraAddressBookContactToDevice(std::u16string wsContactUuid,
                                                         ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT AddNewVedraAddressBookToDevice(VedraAddressBook book, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT EditAVedraAddressBook(std::u16string wsBookUuid, VedraAddressBook book,
                                        ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT DeleteAVedraAddressBook(std::u16string wsBookUuid, ZuUtils::IProgress* pProgress) = 0;
  // The first text is not used: a group is created at the groups URI itself.
  virtual HRESULT CreateNewVedraAddressBookGroup(std::u16string wsUnused, VedraAddressBookGroup group,
                                                 ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT EditAVedraAddressBookGroup(std::u16string wsGroupUuid, VedraAddressBookGroup group,
                                             ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT DeleteAVedraAddressBookGroup(std::u16string wsGroupUuid, ZuUtils::IProgress* pProgress) = 0;
};

class IVedraAddressBookCapabilities : public ICapabilitiesBase {
 public:
  // Each reads its capability document from the device again.
  virtual HRESULT GetVedraAddressBookContactCapabilities(VedraAddressBookContactCapInfo* pInfo) = 0;
  virtual HRESULT GetVedraAddressBookCapabilities(VedraAddressBooksCapInfo* pInfo) = 0;
  virtual HRESULT GetVedraAddressBookEntriesCapabilities(VedraAddressBookEntriesCapInfo* pInfo) = 0;
  virtual HRESULT GetVedraAddressBookGroupCapabilities(VedraAddressBookGroupCapInfo* pInfo) = 0;
};

}  // namespace ZuDeviceModel
