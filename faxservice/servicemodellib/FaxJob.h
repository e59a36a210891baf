#pragma once
// A fax job on the device: the XML job streams pages over the device's data model, the SOAP job over the
// device's SOAP fax service.
#include <set>
#include <string>

#include "datamodel/adaptor/FWJobState.h"
#include "faxmapping/helpers/DovecastRecords.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuIOStack {
class IHTTPClient;
}

namespace ZuDeviceModel {

class IXmlDocumentFactory;
class IXmlDocumentCache;
class IFaxTestJob;
class IFaxUploadJob;
class IFaxInternalPrint;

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

// The job's document no longer supplies its state.
constexpr HRESULT ZU_E_FAXJOB_NO_STATE = ZU_HRESULT(0xE8EA);
// The device's job ended while the job waited for it to be ready.
constexpr HRESULT ZU_E_FAXJOB_COMPLETED = ZU_HRESULT(0xE7FA);
constexpr HRESULT ZU_E_FAXJOB_CANCELED = ZU_HRESULT(0xE7FC);
// StartFax of either job type: the device answered and refused the job, 0x80190000 plus the HTTP status it gave
// (a SOAP fault counts as 500). Any other failure means the device was not reached or did not answer.
constexpr HRESULT ZU_E_FAXJOB_REFUSED_BASE = static_cast<HRESULT>(0x80190000);
inline bool IsRefusedByDevice(HRESULT hr) { return (static_cast<DWORD>(hr) & 0xFFFF0000u) == 0x80190000u; }

// Job types of IFaxJobFactory::CreateFaxJob.
constexpr DWORD kFaxJobXml = 1;
constexpr DWORD kFaxJobSoap = 2;

// Other modules call the operations by slot: the order below is the interface's.
class IFaxJob : public virtual IDisposable {
 public:
  virtual HRESULT get_FaxTxPhoneNumber(std::u16string& ws) = 0;
  virtual HRESULT set_FaxTxPhoneNumber(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxPrefix(std::u16string& ws) = 0;
  virtual HRESULT set_FaxPrefix(const std::u16string& ws) = 0;
  virtual HRESULT get_NumPages(DWORD& n) = 0;
  virtual HRESULT set_NumPages(DWORD n) = 0;
  virtual HRESULT get_JobUri(std::u16string& ws) = 0;
  // The job settings' resolution value, 1 to 4.
  virtual HRESULT set_FaxResolution(DWORD n) = 0;
  virtual HRESULT get_DovecastJobStatus(DovecastJobStatus& status) = 0;
  virtual HRESULT get_FaxJobState(DWORD& n) = 0;
  // Tokens of the last status's page state and error status; empty for a value without a token.
  virtual HRESULT get_FaxTxPageState(std::u16string& ws) = 0;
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
  virtual HRESULT set_DeviceAddress(const std::u16string& wsAddress) = 0;
  virtual HRESULT get_FaxUserName(std::u16string& ws) = 0;
  virtual HRESULT set_FaxUserName(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxUserDomain(std::u16string& ws) = 0;
  virtual HRESULT set_FaxUserDomain(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxMachineName(std::u16string& ws) = 0;
  virtual HRESULT set_FaxMachineName(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxApplicationName(std::u16string& ws) = 0;
  virtual HRESULT set_FaxApplicationName(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxFileName(std::u16string& ws) = 0;
  virtual HRESULT set_FaxFileName(const std::u16string& ws) = 0;
  virtual HRESULT get_FaxDriverType(std::u16string& ws) = 0;
  virtual HRESULT set_FaxDriverType(const std::u16string& ws) = 0;
};

class IFaxJobFactory : public virtual IDisposable {
 public:
  // The service's aggregator, document cache and HTTP client, each kept with a reference; every job is
  // initialised with them.
  virtual HRESULT Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                             ZuIOStack::IHTTPClient* pClient) = 0;
  // kFaxJobSoap creates the SOAP job, any other type the XML job; one reference for the caller.
  virtual HRESULT CreateFaxJob(IFaxJob** ppJob, DWORD dwJobType) = 0;
  virtual HRESULT CreateFaxTestJob(IFaxTestJob** ppJob) = 0;
  virtual HRESULT CreateFaxUploadJob(IFaxUploadJob** ppJob) = 0;
  // The page values are copied.
  virtual HRESULT CreateFaxInternalPrintInterface(IFaxInternalPrint** ppPrint, const std::set<DWORD>& pages) = 0;
};

}  // namespace ZuDeviceModel
