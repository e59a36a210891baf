#pragma once
// A fax job on the device: the XML job streams pages over the device's data model, the SOAP job over the
// device's SOAP fax service.
#include <string>

#include "faxmapping/helpers/DovecastRecords.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

// FaxTxMachineStatus, FaxTxErrorStatus and page-state values as read by the print path.
enum FaxTxMachineStatus : DWORD {
  kMachineIdle = 1, kMachineDialing, kMachineConnecting, kMachineTransmitting, kMachineTxDone, kMachineAborting,
  kMachineNoDocument, kMachineDocumentJam, kMachineDoorOpen
};
enum FaxTxErrorStatus : DWORD {
  kErrorUndefined = 1, kErrorOK, kErrorCommunication, kErrorStop, kErrorBusy, kErrorNoAnswer, kErrorNoDialTone,
  kErrorRemoteNotColor, kErrorPhoneUnavailable, kErrorOutOfMemory, kErrorDocStorageFull, kErrorFaxLogFull,
  kErrorPcDisconnect
};
enum FaxTxPageState : DWORD {
  kPageError = 1, kPageSent, kPageTransmitting, kPageBuffered, kPageBuffering, kPageAllocated
};
enum FaxJobState : DWORD { kJobProcessing = 1, kJobCanceled = 5, kJobCompleted = 6 };

// The job's document no longer supplies its state.
constexpr HRESULT ZU_E_FAXJOB_NO_STATE = ZU_HRESULT(0xE8EA);

// Job types of IFaxJobFactory::CreateFaxJob.
constexpr DWORD kFaxJobXml = 1;
constexpr DWORD kFaxJobSoap = 2;

class IFaxJob : public virtual IDisposable {
 public:
  virtual HRESULT get_FaxTxPhoneNumber(std::u16string& ws) = 0;
  virtual HRESULT set_FaxTxPhoneNumber(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxTxNumTries(DWORD& n) = 0;
  virtual HRESULT set_FaxTxNumTries(DWORD n) = 0;
  virtual HRESULT get_NumPages(DWORD& n) = 0;
  virtual HRESULT set_NumPages(DWORD n) = 0;
  virtual HRESULT get_JobUri(std::u16string& ws) = 0;
  virtual HRESULT set_FaxResolution(DWORD n) = 0;
  virtual HRESULT get_DovecastJobStatus(DovecastJobStatus& status) = 0;
  virtual HRESULT get_FaxJobState(DWORD& n) = 0;
  virtual HRESULT get_FaxTxMachineStatus(std::u16string& ws) = 0;
  virtual HRESULT get_FaxTxErrorStatus(std::u16string& ws) = 0;
  // E_ACCESSDENIED from the SOAP job: the device is busy.
  virtual HRESULT StartFax() = 0;
  virtual HRESULT EndFax() = 0;
  virtual HRESULT CancelFax() = 0;
  virtual HRESULT SendFaxPageConfig(const std::u16string& wsResource, const FaxPageConfig* pConfig) = 0;
  // XML job: sends cb bytes to the resource. SOAP job: streams the file whose path is wsResource.
  virtual HRESULT SendFaxPageImage(const std::u16string& wsResource, const BYTE* pData, DWORD cb) = 0;
  virtual HRESULT CheckJobStatus(const std::u16string& wsJobUri) = 0;
  virtual HRESULT get_StationInfo(std::u16string& wsName, std::u16string& wsNumber) = 0;
  virtual HRESULT get_FaxUserName(std::u16string& ws) = 0;
  virtual HRESULT get_FaxUserDomain(std::u16string& ws) = 0;
  virtual HRESULT set_FaxUserName(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxMachineName(std::u16string& ws) = 0;
  virtual HRESULT set_FaxUserDomain(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxApplicationName(std::u16string& ws) = 0;
  virtual HRESULT set_FaxMachineName(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxFileName(std::u16string& ws) = 0;
  virtual HRESULT set_FaxApplicationName(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxDriverType(std::u16string& ws) = 0;
  virtual HRESULT set_FaxFileName(const std::u16string& ws) = 0;
  virtual HRESULT set_FaxDriverType(const std::u16string& ws) = 0;
};

class IFaxJobFactory : public virtual IDisposable {
 public:
  // kFaxJobSoap creates the SOAP job, any other type the XML job; one reference for the caller.
  virtual HRESULT CreateFaxJob(IFaxJob** ppJob, DWORD dwJobType) = 0;
};

}  // namespace ZuDeviceModel
