#pragma once
// Reads what the device's fax configuration can hold, FaxConfigCap: the lengths of the station's texts, the
// range of rings before answering, the optional features and the trays for received faxes; and the display
// tables of four fax enumerations.
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/faxxml/FaxXml.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxConfigCapHelper {
 public:
  // Keeps the cache with one reference of its own.
  explicit CFaxDataAdaptorFaxConfigCapHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxConfigCapHelper(const CFaxDataAdaptorFaxConfigCapHelper&) = delete;
  CFaxDataAdaptorFaxConfigCapHelper& operator=(const CFaxDataAdaptorFaxConfigCapHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxConfigCapHelper();

  // The containers of faxcfgcap:FaxConfigCap; CXmlNotAccessibleException when the root or the container is absent.
  static ZuFaxXml::faxcfgcap::CReceiveSettingsCap AccessFaxConfigCapReceive(const ZuFaxXml::CZuFaxXml& document);
  static ZuFaxXml::faxcfgcap::CSendSettingsCap AccessFaxConfigCapSendSettings(const ZuFaxXml::CZuFaxXml& document);
  static ZuFaxXml::faxcfgcap::CSystemSettingsCap AccessFaxConfigCapSystemSettings(const ZuFaxXml::CZuFaxXml& document);

  // Limits: 0x83E8E8EA with the output unchanged when the element is absent.
  HRESULT GetMaxCompanyNameLength(DWORD* pnLength);
  HRESULT GetMaxFaxNumberLength(DWORD* pnLength);
  HRESULT GetMaxFaxNumberPrefixLength(DWORD* pnLength);
  HRESULT GetMinPickupRings(DWORD* pnRings);
  HRESULT GetMaxPickupRings(DWORD* pnRings);

  // Features: 0 with false when the container is there without the element.
  HRESULT HasDetectDialToneFeature(bool* pbHas);
  HRESULT HasDistinctiveRingFeature(bool* pbHas);
  HRESULT HasJunkFaxBlockerFeature(bool* pbHas);
  HRESULT HasDefaultTraySupportFeature(bool* pbHas);
  HRESULT HasFaxNumberPrefixFeature(bool* pbHas);
  // These two start from false and give 0x83E8E8EA, unlogged, for a document without the root.
  HRESULT HasAdditionalPhoneLineFeature(bool* pbHas);
  HRESULT HasSetupCompleteFeature(bool* pbHas);

  // Appends one default-tray value per dd:InputBin (0 for a token outside the table); the vector is not emptied.
  HRESULT GetDefaultTraySelectionsEnum(std::vector<DWORD>* pTrays);

  HRESULT GetDefaultTrayDisplayPatterns(ZuFaxEnums::EnumTable& table);
  HRESULT GetDistinctiveRingDisplayPatterns(ZuFaxEnums::EnumTable& table);
  HRESULT GetFaxRecieveForwardDisplay(ZuFaxEnums::EnumTable& table);
  HRESULT GetSystemAutoPrintDisplay(ZuFaxEnums::EnumTable& table);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
