#pragma once
// The upload job: lists the received faxes the device offers, lists a fax's pages, fetches a page's image (in one
// request, or streamed in buffers of 5,000,000 bytes) and deletes it on the device.
#include <memory>
#include <string>
#include <vector>

#include "deviceio/httpclient/BufferedHTTPTransaction.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/service/IServiceJobImpl.h"
#include "faxservice/servicemodellib/FaxUpload.h"

namespace ZuDeviceManager {
class IDevice;
}

namespace ZuDeviceModel {

constexpr DWORD kFaxUploadJobType = 4;
constexpr DWORD kUploadStreamBufferSize = 5000000;
constexpr DWORD kUploadStreamReadTimeout = 2000000;

class CFaxUploadJobs : public IServiceJobImpl, public IDisposableImpl, public IFaxUploadJob {
 public:
  explicit CFaxUploadJobs(ZuDeviceManager::IDevice* pDevice);
  ~CFaxUploadJobs() override;
  const char* GetTypeName() const override { return "CFaxUploadJobs"; }

  // Keeps the three (null ones too); with a cache, builds a data adaptor over it.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache, ZuIOStack::IHTTPClient* pClient) override;
  HRESULT Start(ZuUtils::IProgress* pProgress) override;
  HRESULT Terminate() override { return S_OK; }

  HRESULT GetFaxUploadJobs(std::vector<FaxUploadJobInfo>& jobs, ZuUtils::IProgress* pProgress) override;
  HRESULT GetFaxUploadJobPages(const std::u16string& wsJobUrl, std::vector<FaxUploadPageInfo>& pages,
                               ZuUtils::IProgress* pProgress) override;
  // 0x83E8F5FA, nothing copied, when the page is longer than the requested count.
  HRESULT ReadPageData(const std::u16string& wsPageUri, BYTE* pBuffer, LONG lRequested, DWORD* pRead) override;
  HRESULT DeletePageData(const std::u16string& wsUri) override;

  // The page fetched afresh with a request of its own and copied as it arrives: 0 when it fills the requested
  // count exactly, S_FALSE when it ends before (the count read is then the page's length), 0x83E8F5FA when it is
  // longer (the count read is what was copied, at most the requested count).
  virtual HRESULT ReadPageData_Transaction(const std::u16string& wsPageUri, BYTE* pBuffer, DWORD dwRequested,
                                           DWORD* pRead);
  HRESULT StartReadPageDataTransaction(const std::u16string& wsPageUri);
  void EndReadPageDataTransaction();

  bool EndOfData() const { return m_bEndOfData; }
  DWORD TotalBytesRead() const { return m_dwTotalBytesRead; }

 private:
  // dwMaxContent: the most body bytes taken (0: the client's cap); a longer body gives the buffer-too-small code.
  HRESULT Request(const std::u16string& wsUri, DWORD dwMethod, DWORD dwMaxContent = 0);

  ZuDeviceManager::IDevice* m_pDevice;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  IXmlDocumentCache* m_pIXmlDocumentCache = nullptr;
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  ZuIOStack::CHTTPNavigateParams m_NavigateParams;
  bool m_bTransactionActive = false;
  std::unique_ptr<ZuIOStack::CBufferedHTTPTransaction> m_pTransaction;
  DWORD m_dwTotalBytesRead = 0;
  bool m_bEndOfData = false;
  DWORD m_dwReadTimeout = kUploadStreamReadTimeout;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
};

}  // namespace ZuDeviceModel
