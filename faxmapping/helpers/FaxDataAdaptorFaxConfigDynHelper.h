#pragma once
// Reads the device's fax configuration, FaxConfigDyn: here the station's company name and fax number.
#include <string>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxxml/FaxXml.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxConfigDynHelper {
 public:
  // Keeps the cache with one reference of its own.
  explicit CFaxDataAdaptorFaxConfigDynHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxConfigDynHelper(const CFaxDataAdaptorFaxConfigDynHelper&) = delete;
  CFaxDataAdaptorFaxConfigDynHelper& operator=(const CFaxDataAdaptorFaxConfigDynHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxConfigDynHelper();

  // The containers of faxcfgdyn:FaxConfigDyn; CXmlNotAccessibleException when the root or the container is absent.
  static ZuFaxXml::faxcfgdyn::CReceiveSettings AccessFaxConfigDynReceiveSettings(const ZuFaxXml::CZuFaxXml& document);
  static ZuFaxXml::faxcfgdyn::CSendSettings AccessFaxConfigDynSendSettings(const ZuFaxXml::CZuFaxXml& document);
  static ZuFaxXml::faxcfgdyn::CSystemSettings AccessFaxConfigDynSystemSettings(const ZuFaxXml::CZuFaxXml& document);

  // dd:CompanyName and dd:PhoneNumber of faxcfgdyn:SystemSettings; 0x83E8E8EA with the text unchanged when the
  // element is absent.
  HRESULT GetCompanyName(std::u16string* pwsCompanyName);
  HRESULT GetPhoneNumber(std::u16string* pwsPhoneNumber);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
