#pragma once
// The fax test job: posts a line test to the device, follows the device's job to its end and keeps the results.
#include <string>

#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/service/IServiceJobImpl.h"
#include "faxservice/servicemodellib/FaxTest.h"

namespace ZuDeviceManager {
class IDevice;
}

namespace ZuDeviceModel {

constexpr DWORD kFaxTestJobType = 3;

class CFaxTestJob : public IServiceJobImpl, public IDisposableImpl, public IFaxTestJob {
 public:
  explicit CFaxTestJob(ZuDeviceManager::IDevice* pDevice);
  ~CFaxTestJob() override;
  const char* GetTypeName() const override { return "CFaxTestJob"; }

  // Keeps the three (null ones too) and builds a data adaptor over the cache and client; a failed adaptor
  // initialisation is tried once more after 10 s.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache, ZuIOStack::IHTTPClient* pClient) override;
  HRESULT Start(ZuUtils::IProgress* pProgress) override;
  HRESULT Terminate() override { return S_OK; }

  HRESULT get_JobUri(std::u16string& wsJobUri) override;
  HRESULT GetFaxTestJobStatus(const std::u16string& wsJobUrl, std::u16string& wsStatus,
                              ZuUtils::IProgress* pProgress) override;
  HRESULT StartFaxTest(ZuUtils::IProgress* pProgress) override;
  HRESULT EndFaxTest() override;
  HRESULT GetFaxTestStatus(FaxTestStatusData& status) override;

  DWORD JobState() const { return m_dwJobState; }

 private:
  HRESULT PostTest(ZuUtils::IProgress* pProgress, ZuIOStack::HeaderMap& headers);

  ZuDeviceManager::IDevice* m_pDevice;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  IXmlDocumentCache* m_pIXmlDocumentCache = nullptr;
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  std::u16string m_wsJobUrl;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  DWORD m_dwJobState = 0;
  FaxTestStatusData m_TestStatus;
};

}  // namespace ZuDeviceModel
