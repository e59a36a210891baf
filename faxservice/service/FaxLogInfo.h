#pragma once
// The activity-log object the fax service hands out: the device's sent and received entries, one entry by its
// number and the result-code texts, all read through the service's fax data adaptor.
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxLogInfo.h"

namespace ZuDeviceModel {

class CFaxLogInfo : public IDisposableImpl, public IFaxLogInfo {
 public:
  CFaxLogInfo() = default;
  ~CFaxLogInfo() override;
  const char* GetTypeName() const override { return "CFaxLogInfo"; }

  // Keeps the adaptor with a reference; E_INVALIDARG for null.
  HRESULT Initialize(CFaxDataAdaptor* pDataAdaptor);

  // Each answers E_UNEXPECTED before Initialize.
  HRESULT GetFaxLogEntries(std::vector<FaxLogEntry>& received, std::vector<FaxLogEntry>& sent,
                           DWORD dwReserved) override;
  HRESULT GetFaxLogEntry(DWORD dwSessionType, LONGLONG llFaxEntryID, FaxLogEntry* pEntry) override;
  HRESULT GetResultCodeDisplayPatterns(std::vector<std::pair<DWORD, std::u16string>>& table) override;

 private:
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
};

}  // namespace ZuDeviceModel
