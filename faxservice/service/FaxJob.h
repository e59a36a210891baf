#pragma once
// The XML fax job: one fax to one recipient over the device's data model. The job document goes to the URI of
// the Dovecast manifest and the answer's Location names the device's job; each page's configuration and image go
// to the URI that the job's status names, the image from a worker thread while the caller waits.
#include <string>
#include <vector>

#include "datamodel/sender/XmlDocumentSender.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/service/FaxJobTicket.h"
#include "faxservice/service/IServiceJobImpl.h"

namespace ZuDeviceManager {
class IDevice;
}

namespace ZuDeviceModel {

// A state poll that saw no end within its limit (HRESULT_FROM_WIN32(ERROR_TIMEOUT)).
constexpr HRESULT ZU_E_FAXJOB_POLL_TIMEOUT = static_cast<HRESULT>(0x800705B4);
// m_httpClientError before the first page image.
constexpr HRESULT ZU_E_FAXJOB_NO_PAGE_SENT = ZU_HRESULT(0xF5FF);

class CFaxJob : public IServiceJobImpl, public IDisposableImpl, public CFaxJobTicket {
 public:
  static constexpr DWORD kJobType = kFaxJobXml;
  // The job's state polls: one read a second, at most this long in a state that is not an end.
  static constexpr DWORD kPollInterval = 1000;
  static constexpr DWORD kPollLimit = 120000;
  static constexpr DWORD kDocumentTimeout = 30000;
  static constexpr DWORD kImageTimeout = 1200000;
  // The job category of the fax-from-computer jobs in the device's job list.
  static constexpr DWORD kCancelCategory = 8;

  // The device stays the device manager's; it is not used.
  explicit CFaxJob(ZuDeviceManager::IDevice* pDevice);
  ~CFaxJob() override;
  const char* GetTypeName() const override { return "CFaxJob"; }

  // Keeps the three with a reference each; with a document cache, builds a data adaptor of its own over it.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                     ZuIOStack::IHTTPClient* pClient) override;
  HRESULT Start(ZuUtils::IProgress* pProgress) override;
  HRESULT Terminate() override { return S_OK; }

  HRESULT get_FaxPrefix(std::u16string& ws) override;
  HRESULT set_FaxPrefix(const std::u16string& ws) override;
  HRESULT get_JobUri(std::u16string& ws) override;
  // Posts the job document and waits until the device's job is Processing. The job URL of an earlier attempt
  // is gone first.
  HRESULT StartFax() override;
  HRESULT EndFax() override;
  // Cancels the device's active fax-from-computer job.
  HRESULT CancelFax() override;
  // Posts the page configuration to the URI and waits until the job is Processing.
  HRESULT SendFaxPageConfig(const std::u16string& wsResource, const FaxPageConfig* pConfig) override;
  // Posts the image from a worker; the exchange's failure, or 0x80190000 plus a status outside 200 to 206.
  HRESULT SendFaxPageImage(const std::u16string& wsResource, const BYTE* pData, DWORD cb) override;
  HRESULT CheckJobStatus(const std::u16string& wsJobUri) override;
  // The device's company name and fax number; a text the device does not give is empty.
  HRESULT get_StationInfo(std::u16string& wsName, std::u16string& wsNumber) override;
  HRESULT set_DeviceAddress(const std::u16string& wsAddress) override;
  HRESULT get_FaxUserName(std::u16string& ws) override;
  HRESULT set_FaxUserName(const std::u16string& ws) override;
  HRESULT get_FaxUserDomain(std::u16string& ws) override;
  HRESULT set_FaxUserDomain(const std::u16string& ws) override;
  HRESULT get_FaxMachineName(std::u16string& ws) override;
  HRESULT set_FaxMachineName(const std::u16string& ws) override;
  HRESULT get_FaxApplicationName(std::u16string& ws) override;
  HRESULT set_FaxApplicationName(const std::u16string& ws) override;
  HRESULT get_FaxFileName(std::u16string& ws) override;
  HRESULT set_FaxFileName(const std::u16string& ws) override;
  HRESULT get_FaxDriverType(std::u16string& ws) override;
  HRESULT set_FaxDriverType(const std::u16string& ws) override;

  // For tests.
  HRESULT HttpClientError() const { return m_httpClientError; }

 private:
  // A sender for one call over the job's HTTP client, with both time-outs of the device connection set.
  HRESULT PrepareSender(CXmlDocumentSender& sender, DWORD ulTimeout);
  // Reads the job's state until it is Processing (success) or an end, a failed read or the limit.
  HRESULT PollJobState(const std::u16string& wsJobUrl);
  static unsigned WINAPI PageWorkerProc(void* pParam);
  void PageWorker();

  ZuDeviceManager::IDevice* m_pDevice;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  IXmlDocumentCache* m_pIXmlDocumentCache = nullptr;
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  HRESULT m_httpClientError = ZU_E_FAXJOB_NO_PAGE_SENT;
  DWORD m_dwPageStatus = 0;
  std::u16string m_wsFaxPrefix;
  std::u16string m_wsUserName;
  std::u16string m_wsUserDomain;
  std::u16string m_wsMachineName;
  std::u16string m_wsApplicationName;
  std::u16string m_wsFileName;
  std::u16string m_wsDriverType;
  std::u16string m_wsJobUrl;
  ZuIOStack::CHTTPNavigateParams m_PageRequest;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  HANDLE m_hWorker = nullptr;
  HANDLE m_hSemaphore = nullptr;
  std::u16string m_wsPageUrl;
  std::vector<BYTE> m_PageBuffer;
};

}  // namespace ZuDeviceModel
