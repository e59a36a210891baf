#pragma once
// The fax job of the devices that take faxes through the SOAP fax service: the print path drives it as it drives
// the XML job, but the pages go out over the SOAP client; operations of the XML protocol alone do nothing.
#include <memory>
#include <string>

#include "faxservice/service/FaxJobTicket.h"
#include "faxservice/service/IServiceJobImpl.h"
#include "faxservice/soapfax/CorvoSoapWrapper.h"

namespace ZuDeviceManager {
class IDevice;
}
namespace ZuIOStack {
class IHTTPClient;
}
namespace ZuUtils {
class IProgress;
}

namespace ZuDeviceModel {

class IXmlDocumentFactory;
class IXmlDocumentCache;
class CFaxDataAdaptor;

constexpr HRESULT ZU_E_FAXJOB_NO_DEVICE = static_cast<HRESULT>(0x83E8F5FF);
constexpr HRESULT ZU_E_SOAP_NO_FAX_FUNCTION = static_cast<HRESULT>(0x83E8C6CE);

// Job settings value to the ticket's resolution: 2 FINE, 3 and 4 SUPERFINE, anything else STANDARD.
DWORD SoapResolutionOfSetting(DWORD dwSetting);
// A page's resolution: 300 x 300 SUPERFINE, 200 x 200 FINE, anything else STANDARD.
DWORD SoapResolutionOfPage(const FaxPageConfig& config);

class CFaxSoapJob : public IServiceJobImpl, public IDisposableImpl, public CFaxJobTicket {
 public:
  static constexpr DWORD kJobType = kFaxJobSoap;

  // The device stays owned by the device manager.
  explicit CFaxSoapJob(ZuDeviceManager::IDevice* pDevice);
  ~CFaxSoapJob() override;
  const char* GetTypeName() const override { return "CFaxSoapJob"; }

  // Keeps the three; with a cache, a data adaptor for the job's state and the station. The SOAP client is
  // configured for the device once, also when the adaptor failed.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                     ZuIOStack::IHTTPClient* pHttpClient) override;
  HRESULT Start(ZuUtils::IProgress* pProgress) override;
  HRESULT Terminate() override { return S_OK; }

  // The SOAP client takes the number too.
  HRESULT set_FaxTxPhoneNumber(const std::u16string& ws) override;
  HRESULT get_FaxPrefix(std::u16string&) override { return S_OK; }
  HRESULT set_FaxPrefix(const std::u16string&) override { return S_OK; }
  HRESULT get_JobUri(std::u16string& ws) override;
  HRESULT StartFax() override;
  HRESULT EndFax() override;
  HRESULT CancelFax() override;
  HRESULT SendFaxPageConfig(const std::u16string& wsResource, const FaxPageConfig* pConfig) override;
  HRESULT SendFaxPageImage(const std::u16string& wsResource, const BYTE* pData, DWORD cb) override;
  HRESULT CheckJobStatus(const std::u16string& wsJobUri) override;
  HRESULT get_StationInfo(std::u16string& wsName, std::u16string& wsNumber) override;
  // Only the text before a ":" of a USB device's address is kept; 1 when nothing changes.
  HRESULT set_DeviceAddress(const std::u16string& wsAddress) override;
  // The sender fields have no place in the SOAP ticket.
  HRESULT get_FaxUserName(std::u16string&) override { return S_OK; }
  HRESULT get_FaxUserDomain(std::u16string&) override { return S_OK; }
  HRESULT set_FaxUserName(const std::u16string&) override { return S_OK; }
  HRESULT get_FaxMachineName(std::u16string&) override { return S_OK; }
  HRESULT set_FaxUserDomain(const std::u16string&) override { return S_OK; }
  HRESULT get_FaxApplicationName(std::u16string&) override { return S_OK; }
  HRESULT set_FaxMachineName(const std::u16string&) override { return S_OK; }
  HRESULT get_FaxFileName(std::u16string&) override { return S_OK; }
  HRESULT set_FaxApplicationName(const std::u16string&) override { return S_OK; }
  HRESULT get_FaxDriverType(std::u16string&) override { return S_OK; }
  HRESULT set_FaxFileName(const std::u16string&) override { return S_OK; }
  HRESULT set_FaxDriverType(const std::u16string&) override { return S_OK; }

  // For tests.
  ZuFaxSoap::CCorvoSoapWrapper* GetSoapClient() const { return m_pSoapClient.get(); }
  CFaxDataAdaptor* GetDataAdaptor() const { return m_pFaxDataAdaptor; }

 protected:
  virtual std::unique_ptr<ZuFaxSoap::CCorvoSoapWrapper> NewSoapClient();

 private:
  HRESULT RefusalOrFailure(HRESULT hrBegin) const;

  ZuDeviceManager::IDevice* m_pDevice = nullptr;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  IXmlDocumentCache* m_pCache = nullptr;
  ZuIOStack::IHTTPClient* m_pHttpClient = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  FaxPageConfig m_PageConfig;
  std::unique_ptr<ZuFaxSoap::CCorvoSoapWrapper> m_pSoapClient;
};

}  // namespace ZuDeviceModel
