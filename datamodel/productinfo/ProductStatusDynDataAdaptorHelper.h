#pragma once
// Reads the device's status lines and alert table from its ProductStatusDyn resource into coded records: every
// enumerated token becomes its 1-based position in its schema type (0 when it is not listed).
#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/vedraxml/EnumerationMap.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "foundation/utils/Progress.h"

namespace ZuDeviceModel {

struct ProductStatusRecord {
  uint32_t ulCategory = 0;
  std::u16string wsLocalizedText;
  std::u16string wsLanguage;
  std::u16string wsEnglishText;
  uint32_t ulStringId = 0;
};

enum AlertDetailKind : uint32_t {
  kDetailMarkerColor = 1,
  kDetailMarkerLocation = 2,
  kDetailOutputBin = 3,
  kDetailInputBin = 4,
  kDetailMediaType = 5,
  kDetailMediaSize = 6,
  kDetailErrorCode = 7,
  kDetailLocation = 8,
  kDetailDoorCover = 9,
  kDetailJamLocation = 10,
  kDetailJamClearAccess = 11,
  kDetailUserAction = 12,
  kDetailConsumableType = 13,
};

struct AlertDetailRecord {
  uint32_t ulKind = 0;
  uint32_t ulMarkerColor = 0;
  uint32_t ulMarkerLocation = 0;
  int32_t lMarkerLocationNumber = -1;
  uint32_t ulOutputBin = 0;
  uint32_t ulInputBin = 0;
  uint32_t ulMediaType = 0;
  uint32_t ulMediaSize = 0;
  std::u16string wsText;
  uint32_t ulDoorCover = 0;
  uint32_t ulJamLocation = 0;
  uint32_t ulJamClearAccess = 0;
  uint32_t ulUserAction = 0;
  uint32_t ulConsumableType = 0;
};

struct ProductAlertRecord {
  uint32_t ulAlertId = 0;
  uint32_t ulStringId = 0;
  uint32_t ulSequenceNumber = 0;
  uint32_t ulPriority = 0;
  uint32_t ulSeverity = 0;
  std::vector<AlertDetailRecord> details;
  std::u16string wsResourceURI;
  std::u16string wsResourceType;
};

struct ProductAlertTable {
  uint32_t ulModificationNumber = 0;
  std::vector<ProductAlertRecord> alerts;
};

// The colour bits of a MarkerColor token: one bit per single colour, the union for a combined one, 0 otherwise.
uint32_t MarkerColorBits(const std::u16string& token);

class CProductStatusDynDataAdaptorHelper {
 public:
  explicit CProductStatusDynDataAdaptorHelper(IXmlDocumentCache* pDocumentCache);
  virtual ~CProductStatusDynDataAdaptorHelper();
  CProductStatusDynDataAdaptorHelper(const CProductStatusDynDataAdaptorHelper&) = delete;
  CProductStatusDynDataAdaptorHelper& operator=(const CProductStatusDynDataAdaptorHelper&) = delete;

  // A device value that does not parse ends the read with 0x83E8E8EA; what was read stays in the records.
  HRESULT GetStatusAndAlerts(std::vector<ProductStatusRecord>& status, ProductAlertTable& alerts,
                             ZuUtils::IProgress* pProgress);
  HRESULT GetStatus(std::vector<ProductStatusRecord>& status, ZuUtils::IProgress* pProgress);
  HRESULT GetAlerts(ProductAlertTable& alerts, ZuUtils::IProgress* pProgress);

  const EnumerationMap& MarkerColorMap() const { return m_MarkerColor; }

 private:
  HRESULT Read(std::vector<ProductStatusRecord>* pStatus, ProductAlertTable* pAlerts, ZuUtils::IProgress* pProgress);
  HRESULT ParseStatus(const ZuVedraXml::psdyn::CProductStatusDyn& root, std::vector<ProductStatusRecord>& status);
  HRESULT ParseAlertTable(const ZuVedraXml::psdyn::CAlertTable& table, ProductAlertTable& alerts);
  void ParseDetails(const ZuVedraXml::ad::CAlertDetails& details, ProductAlertRecord& alert, HRESULT& hr);

  IXmlDocumentCache* m_pDocumentCache = nullptr;
  EnumerationMap m_StatusCategory;
  EnumerationMap m_AlertId;
  EnumerationMap m_Severity;
  EnumerationMap m_MarkerColor;
  EnumerationMap m_MarkerLocation;
  EnumerationMap m_OutputBin;
  EnumerationMap m_InputBin;
  EnumerationMap m_MediaType;
  EnumerationMap m_MediaSize;
  EnumerationMap m_DoorCover;
  EnumerationMap m_JamLocation;
  EnumerationMap m_JamClearAccess;
  EnumerationMap m_UserAction;
  EnumerationMap m_ConsumableType;
};

}  // namespace ZuDeviceModel
