#pragma once
// Reads the device's fax configuration, FaxConfigDyn: the station's texts, the dial prefix, junk-fax blocking,
// fax from the computer, the setup wizard's and the forwarding settings; and builds the payload that switches
// junk-fax blocking.
#include <string>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxConfigRecords.h"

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
  // dd:FaxNumberPrefix of faxcfgdyn:SendSettings; the string is emptied first, and an absent prefix gives 0.
  HRESULT GetFaxPrefix(std::u16string* pwsPrefix);
  // fax:ReceiveBlockJunkFaxes: 1 enabled, 2 disabled, 0 for another token; set to 0 first.
  HRESULT GetJunkFaxState(DWORD* pnState);
  // True for the token "enabled"; 0x83E8E8EA with the flag unchanged when the element is absent.
  HRESULT IsFaxNumberPrefixEnabled(bool* pbEnabled);
  HRESULT IsFaxFromComputerEnabled(bool* pbEnabled);
  // The fields of the record that the device gives; the others are left as they were.
  HRESULT GetFaxSetupWizardInfoFromDevice(FaxSetupWizardData* pData);
  HRESULT GetFaxForwardingInfoFromDevice(FaxForwardingData* pData);

  // A FaxConfigDyn that sets junk-fax blocking to the state (an empty token for a state other than 1 and 2).
  HRESULT GetJunkFaxStatePayload(IXmlDocumentFactory* pFactory, DWORD nState, IXmlDocument** ppDocument);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
