#pragma once
// Reads the device's identity and settings from its ProductConfigDyn resource and builds the documents that set
// its clock or region. One helper lives for one call.
#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/productinfo/DeviceValues.h"
#include "datamodel/vedraxml/EnumerationMap.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_NOT_INITIALIZED = static_cast<HRESULT>(0x83E8E8F9);

struct ProductInfoRecord {
  std::u16string wsManufacturer;
  std::u16string wsMakeAndModelBase;
  std::u16string wsMakeAndModelFamily;
  std::u16string wsMakeAndModel;
  std::u16string wsProductNumber;
  std::u16string wsSerialNumber;
  std::u16string wsServiceID;
  std::u16string wsFirmwareRevision;
  std::u16string wsSKUIdentifier;
  SYSTEMTIME stFirmwareDate{};
  std::u16string wsUUID;
  bool bPasswordSet = false;
  uint32_t ulSuccessfulAttemptsRemaining = 0;
  uint32_t ulFailedAttemptsRemaining = 0;
  std::u16string wsPasswordStatus;
  int32_t lRegionSetupCode = -1;
  std::u16string wsMakeAndModelAppend;

  // Every field at its value for an absent element.
  void Reset();
};

struct ProductSettingsRecord {
  bool bFaxEnabled = false;
  SYSTEMTIME stDeviceTime{};
  bool bHasTimeZone = false;
  int16_t sTimeZone = 0;
  bool bEWSPresent = false;
  bool bEWSEnabled = false;
  std::vector<std::u16string> EWSURIs;
  bool bControlPanelMostlyRestricted = false;
  std::u16string wsControlPanelAccess;
};

class CProductConfigDynDataAdaptorHelper {
 public:
  explicit CProductConfigDynDataAdaptorHelper(IXmlDocumentCache* pDocumentCache);
  virtual ~CProductConfigDynDataAdaptorHelper();
  CProductConfigDynDataAdaptorHelper(const CProductConfigDynDataAdaptorHelper&) = delete;
  CProductConfigDynDataAdaptorHelper& operator=(const CProductConfigDynDataAdaptorHelper&) = delete;

  HRESULT GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress);
  HRESULT GetFirmwareDownloadId(std::vector<uint8_t>& bytes, ZuUtils::IProgress* pProgress);
  HRESULT GetProductSettings(ProductSettingsRecord& record, ZuUtils::IProgress* pProgress);
  // "YYYY-MM-DDThh:mm:ss" and, with a zone of Z minutes, "+H:M" of its signed hours and minutes ("+-5:-30").
  HRESULT GetProductTime(std::u16string& text, ZuUtils::IProgress* pProgress);

  // The clock documents. A value the XML layer refuses (month 13) gives E_INVALIDARG and no document.
  HRESULT GetTimeStampCmd(const SYSTEMTIME& time, bool bHasZone, int16_t sZone, IXmlDocument** ppDocument);
  HRESULT GetProductTimePayload(std::u16string text, IXmlDocument** ppDocument);
  virtual HRESULT ConstructRegionPayload(const std::u16string& wsRegion, IXmlDocument** ppDocument);

  // The text's parts as SetProductTime reads them; E_INVALIDARG without one of its separators.
  static HRESULT ParseTimeText(const std::u16string& text, int& year, int& month, int& day, int& hour, int& minute,
                               int& second, int16_t& zone);

 private:
  enum class Section { Information, Settings };
  template <class Reader>
  HRESULT ReadDocument(Section section, ZuUtils::IProgress* pProgress, Reader&& read);
  HRESULT BuildClockDocument(int year, int month, int day, int hour, int minute, int second, int16_t zone,
                             IXmlDocument** ppDocument);

  IXmlDocumentCache* m_pDocumentCache = nullptr;
  EnumerationMap m_EnableMap;
};

// PUT of a ProductConfigDyn document to the descriptor's current URI through a sender made for the one call.
HRESULT SendProductConfigDyn(ZuIOStack::IHTTPClient* pClient, IXmlDocument* pDocument, ZuUtils::IProgress* pProgress);

}  // namespace ZuDeviceModel
