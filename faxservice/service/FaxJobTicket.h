#pragma once
// What both fax jobs keep of the job ticket and the device's job: the number, the page count and resolution the
// print path sets, and the job's last state and status as the jobs read them.
#include <string>

#include "faxservice/servicemodellib/FaxJob.h"

namespace ZuDeviceModel {

class CFaxJobTicket : public IFaxJob {
 public:
  HRESULT get_FaxTxPhoneNumber(std::u16string& ws) override;
  HRESULT set_FaxTxPhoneNumber(const std::u16string& ws) override;
  HRESULT get_NumPages(DWORD& n) override;
  HRESULT set_NumPages(DWORD n) override;
  HRESULT set_FaxResolution(DWORD n) override;
  HRESULT get_DovecastJobStatus(DovecastJobStatus& status) override;
  HRESULT get_FaxJobState(DWORD& n) override;
  // The tokens of the status's page state and error; a value without a token gives an empty text.
  HRESULT get_FaxTxPageState(std::u16string& ws) override;
  HRESULT get_FaxTxErrorStatus(std::u16string& ws) override;

 protected:
  std::u16string m_wsFaxNumber;
  DWORD m_nNumPages = 0;
  DWORD m_nResolution = 1;
  DWORD m_dwJobState = 0;
  DovecastJobStatus m_JobStatus;
};

}  // namespace ZuDeviceModel
