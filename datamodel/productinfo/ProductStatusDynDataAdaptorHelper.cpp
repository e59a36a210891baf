/*
 * Reads the ProductStatusDyn document into status lines and an alert table, turning the device's
 * words into numeric codes. The three public getters call Read, which fetches the document, opens
 * it under ReadDeviceValues and hands the parts asked for to ParseStatus and ParseAlertTable. The
 * latter gives each alert's details to ParseDetails, which flattens them into a list of records
 * tagged by kind. The word lists are maps built once in the constructor and shared by these
 * parsers; their indexes count from 1, which leaves 0 free to mean an unknown word.
 */
#include "datamodel/productinfo/ProductStatusDynDataAdaptorHelper.h"

#include <utility>

#include "datamodel/productinfo/DeviceValues.h"
#include "datamodel/productinfo/ProductConfigDynDataAdaptorHelper.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/vedraxml/ConfigXml.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace {

namespace V = ZuVedraXml;

// The single colours in bit order.
constexpr const char16_t* kSingleColours[] = {
    u"Black",       u"Blue",         u"BrightYellow",    u"Cyan",
    u"DarkGray",    u"DarkMagenta",  u"FlourescentPink", u"FlourescentYellow",
    u"GlossyBlack", u"Gray",         u"Green",           u"LightCyan",
    u"LightGray",   u"LightMagenta", u"LightYellow",     u"Magenta",
    u"MatteBlack",  u"MediumCyan",   u"MediumGray",      u"Orange",
    u"PhotoBlack",  u"Red",          u"ReflexBlue",      u"RhodamineRed",
    u"Transparent", u"Violet",       u"White",           u"Yellow"};

// The position in the table is the bit number, so reordering or inserting names changes the values
// callers receive. Black at 0 gives 0x1, Cyan at 3 gives 0x8, Magenta at 15 gives 0x8000 and
// Yellow at 27 gives 0x8000000. The 28 names fit in 32 bits; an unknown name gives 0.
uint32_t SingleBit(std::u16string_view name) {
  for (uint32_t i = 0; i < sizeof kSingleColours / sizeof kSingleColours[0]; ++i)
    if (name == kSingleColours[i]) return 1u << i;
  return 0;
}

uint32_t ReadU32(const V::TypeBase& value) {
  return static_cast<uint32_t>(value.GetIntValue());
}

}  // namespace

// Gives a colour word as a bit set. Combined words are matched whole, not split at the plus signs,
// and their values are the OR of the single bits: black, cyan, magenta and yellow make 0x1 | 0x8 |
// 0x8000 | 0x8000000 = 0x8008009, and PhotoBlack adds 0x100000 for 0x8108009. A new combination
// needs its own row here, or it falls through to SingleBit and gives 0.
uint32_t MarkerColorBits(const std::u16string& token) {
  static const std::pair<const char16_t*, uint32_t> kCombined[] = {
      {u"BlackCyanMagentaYellow", 0x8008009},
      {u"Magenta+Cyan+Yellow+Black", 0x8008009},
      {u"BlackYellow", 0x8000001},
      {u"Black+Yellow", 0x8000001},
      {u"CyanMagenta", 0x8008},
      {u"Magenta+Cyan", 0x8008},
      {u"CyanMagentaYellow", 0x8008008},
      {u"Cyan+Magenta+Yellow", 0x8008008},
      {u"PhotoBlackBlackCyanMagentaYellow", 0x8108009},
      {u"PhotoBlack+Magenta+Cyan+Yellow+Black", 0x8108009},
      {u"PhotoBlackCyanMagenta", 0x108008},
  };
  for (const auto& [name, bits] : kCombined)
    if (token == name) return bits;
  return SingleBit(token);
}

// Each map is built from a type's word list and the number of entries to use. The lists come from
// the Vedra schema, except for the consumable types, which come from ZuConfigXml. The cache
// reference taken here is given back by the destructor, and a null cache makes Read fail later.
CProductStatusDynDataAdaptorHelper::CProductStatusDynDataAdaptorHelper(IXmlDocumentCache* pDocumentCache)
    : m_pDocumentCache(pDocumentCache),
      m_StatusCategory(V::pscat::CStatusCategory::StaticInfo(), 248),
      m_AlertId(V::ad::CProductStatusAlertID::StaticInfo(), 225),
      m_Severity(V::ad::CSeverity::StaticInfo(), 4),
      m_MarkerColor(V::dd::CMarkerColor::StaticInfo(), 54),
      m_MarkerLocation(V::dd::CLocationTypeEnum::StaticInfo(), 11),
      m_OutputBin(V::ad::CAlertDetailsOutputBin::StaticInfo(), 8),
      m_InputBin(V::ad::CAlertDetailsInputBin::StaticInfo(), 20),
      m_MediaType(V::ad::CAlertDetailsMediaType::StaticInfo(), 61),
      m_MediaSize(V::ad::CAlertDetailsMediaSize::StaticInfo(), 127),
      m_DoorCover(V::ad::CAlertDetailsDoorCoverLocation::StaticInfo(), 16),
      m_JamLocation(V::ad::CAlertDetailsJamLocation::StaticInfo(), 22),
      m_JamClearAccess(V::ad::CAlertDetailsJamClearAccessLocation::StaticInfo(), 20),
      m_UserAction(V::ad::CAlertDetailsUserAction::StaticInfo(), 6),
      m_ConsumableType(ZuConfigXml::types[ZuConfigXml::dd::kConsumableTypeEnum], 33) {
  if (m_pDocumentCache) m_pDocumentCache->AddRef();
}

CProductStatusDynDataAdaptorHelper::~CProductStatusDynDataAdaptorHelper() {
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
}

HRESULT CProductStatusDynDataAdaptorHelper::GetStatusAndAlerts(std::vector<ProductStatusRecord>& status,
                                                               ProductAlertTable& alerts,
                                                               ZuUtils::IProgress* pProgress) {
  return Read(&status, &alerts, pProgress);
}

HRESULT CProductStatusDynDataAdaptorHelper::GetStatus(std::vector<ProductStatusRecord>& status,
                                                      ZuUtils::IProgress* pProgress) {
  return Read(&status, nullptr, pProgress);
}

HRESULT CProductStatusDynDataAdaptorHelper::GetAlerts(ProductAlertTable& alerts, ZuUtils::IProgress* pProgress) {
  return Read(nullptr, &alerts, pProgress);
}

// Common path of the three getters. A null pStatus or pAlerts means that part is not wanted and is
// not parsed, so one fetch serves either or both.
HRESULT CProductStatusDynDataAdaptorHelper::Read(std::vector<ProductStatusRecord>* pStatus,
                                                 ProductAlertTable* pAlerts, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CProductStatusDynDataAdaptorHelper::Read");
  // Clearing comes before the early returns, so a failed read does not leave rows from an earlier
  // one in the caller's lists.
  if (pStatus) pStatus->clear();
  if (pAlerts) pAlerts->alerts.clear();
  if (!m_pDocumentCache) return ZU_E_NOT_INITIALIZED;
  IXmlDocument* pDocument = nullptr;
  HRESULT hr =
      m_pDocumentCache->GetDocument(Resources::VedraProductStatusDyn.TypeName(), &pDocument, pProgress, true);
  if (FAILED(hr)) {
    // A document handed out along with a failure still has to be given back.
    if (pDocument) pDocument->Dispose();
    return hr;
  }
  if (!pDocument) return E_POINTER;
  // Uncaught, a device value that does not parse would end the spooler process.
  hr = ReadDeviceValues(u"ProductStatusDyn", [&]() -> HRESULT {
    V::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    if (!document.ProductStatusDyn.exists()) return ZU_E_XML_NOT_ACCESSIBLE;
    const V::psdyn::CProductStatusDyn root = document.ProductStatusDyn.first();
    // Starts from the fetch's success code, so a document without a Status or an AlertTable is not
    // a failure; the matching list just stays empty.
    HRESULT result = hr;
    if (pStatus && root.Status.exists()) result = ParseStatus(root, *pStatus);
    if (pAlerts && root.AlertTable.exists()) result = ParseAlertTable(root.AlertTable.first(), *pAlerts);
    return result;
  });
  // The typed tree died with the lambda, so nothing local still uses the document when it is given
  // back.
  pDocument->Dispose();
  return hr;
}

// Appends one record per Status element, in document order. A line without a StatusCategory ends
// the parse with ZU_E_XML_NOT_ACCESSIBLE, and the records appended before it stay in the list.
HRESULT CProductStatusDynDataAdaptorHelper::ParseStatus(const V::psdyn::CProductStatusDyn& root,
                                                        std::vector<ProductStatusRecord>& status) {
  HRESULT hr = S_OK;
  for (auto it = root.Status.all(); it; ++it) {
    const V::psdyn::CStatus& line = *it;
    if (!line.StatusCategory.exists()) return ZU_E_XML_NOT_ACCESSIBLE;
    ProductStatusRecord record;
    uint32_t index = 0;
    hr = m_StatusCategory.GetIndex(line.StatusCategory.first().GetValue(), index);
    // An unknown word does not drop the line: the category keeps its default and the texts are
    // still reported.
    if (SUCCEEDED(hr)) record.ulCategory = index;
    if (line.LocString.exists()) {
      const V::psdyn::CLocString loc = line.LocString.first();
      record.wsLocalizedText = loc.GetValue();
      if (loc.lang.exists()) record.wsLanguage = loc.lang.GetValue();
    }
    if (line.EnglishString.exists()) record.wsEnglishText = line.EnglishString.first().GetValue();
    if (line.StringId.exists()) record.ulStringId = ReadU32(line.StringId.first());
    status.push_back(std::move(record));
  }
  return hr;
}

// Appends one record per Alert. The modification number is read before the check for alerts, so a
// table that is empty still reports it along with S_OK.
HRESULT CProductStatusDynDataAdaptorHelper::ParseAlertTable(const V::psdyn::CAlertTable& table,
                                                            ProductAlertTable& alerts) {
  if (table.ModificationNumber.exists()) alerts.ulModificationNumber = ReadU32(table.ModificationNumber.first());
  if (!table.Alert.exists()) return S_OK;
  alerts.alerts.reserve(table.Alert.count());
  HRESULT hr = S_OK;
  for (auto it = table.Alert.all(); it; ++it) {
    const V::psdyn::CAlert& alert = *it;
    ProductAlertRecord record;
    uint32_t index = 0;
    if (alert.ProductStatusAlertID.exists()) {
      hr = m_AlertId.GetIndex(alert.ProductStatusAlertID.first().GetValue(), index);
      // An alert whose identifier is not in the list is kept with code 0, so its severity,
      // priority and details still reach the caller.
      record.ulAlertId = SUCCEEDED(hr) ? index : 0;
    }
    if (alert.StringId.exists()) record.ulStringId = ReadU32(alert.StringId.first());
    if (alert.SequenceNumber.exists()) record.ulSequenceNumber = ReadU32(alert.SequenceNumber.first());
    if (alert.AlertPriority.exists()) record.ulPriority = ReadU32(alert.AlertPriority.first());
    if (alert.Severity.exists()) {
      hr = m_Severity.GetIndex(alert.Severity.first().GetValue(), index);
      record.ulSeverity = SUCCEEDED(hr) ? index : 0;
    }
    if (alert.AlertDetails.exists()) ParseDetails(alert.AlertDetails.first(), record, hr);
    if (alert.ResourceURI.exists()) record.wsResourceURI = alert.ResourceURI.first().GetValue();
    if (alert.ResourceType.exists()) record.wsResourceType = alert.ResourceType.first().GetValue();
    alerts.alerts.push_back(std::move(record));
  }
  return hr;
}

// Appends one record for each detail found, with ulKind naming the field that carries the value.
// Records are grouped in the order of the code below, not in that of the document. Marker colours,
// marker locations and user actions may repeat and are all visited; for the other kinds only the
// first element is read.
void CProductStatusDynDataAdaptorHelper::ParseDetails(const V::ad::CAlertDetails& details, ProductAlertRecord& alert,
                                                      HRESULT& hr) {
  uint32_t index = 0;
  // Looks up one word and stores its index in the field the member pointer selects. For instance,
  // the third word of the output bin list gives a kDetailOutputBin record with ulOutputBin 3. An
  // unknown word still yields a record, with 0 in that field.
  auto coded = [&](const EnumerationMap& map, const std::u16string& value, uint32_t kind,
                   uint32_t AlertDetailRecord::*field) {
    hr = map.GetIndex(value, index);
    AlertDetailRecord d;
    d.ulKind = kind;
    d.*field = SUCCEEDED(hr) ? index : 0;
    alert.details.push_back(std::move(d));
  };
  for (auto it = details.AlertDetailsMarkerColor.all(); it; ++it) {
    hr = m_MarkerColor.GetIndex(it->GetValue(), index);
    // Unlike the kinds handled by coded, a colour missing from the map yields no record at all.
    if (FAILED(hr)) continue;
    AlertDetailRecord d;
    d.ulKind = kDetailMarkerColor;
    // Indexes count from 1 and the vector from 0, hence the subtraction. The record carries colour
    // bits instead of the index, so a "CyanMagenta" entry becomes 0x8008.
    d.ulMarkerColor = MarkerColorBits(m_MarkerColor.Values()[index - 1]);
    alert.details.push_back(std::move(d));
  }
  for (auto it = details.AlertDetailsMarkerLocation.all(); it; ++it) {
    const std::u16string value = it->GetValue();
    AlertDetailRecord d;
    d.ulKind = kDetailMarkerLocation;
    hr = m_MarkerLocation.GetIndex(value, index);
    // A known word sets ulMarkerLocation and anything else sets lMarkerLocationNumber, so a reader
    // of the record has to look at both fields. Text without leading digits gives the number 0.
    if (SUCCEEDED(hr)) {
      d.ulMarkerLocation = index;
    } else {
      // A slot number such as "2" is a location too.
      d.lMarkerLocationNumber = ReadDecimal(value);
      // The failed lookup only showed that the value is not a known word; without this reset a
      // plain slot number could make the whole table read report a failure.
      hr = S_OK;
    }
    alert.details.push_back(std::move(d));
  }
  if (details.AlertDetailsOutputBin.exists())
    coded(m_OutputBin, details.AlertDetailsOutputBin.first().GetValue(), kDetailOutputBin,
          &AlertDetailRecord::ulOutputBin);
  if (details.AlertDetailsInputBin.exists())
    coded(m_InputBin, details.AlertDetailsInputBin.first().GetValue(), kDetailInputBin,
          &AlertDetailRecord::ulInputBin);
  if (details.AlertDetailsMediaType.exists())
    coded(m_MediaType, details.AlertDetailsMediaType.first().GetValue(), kDetailMediaType,
          &AlertDetailRecord::ulMediaType);
  if (details.AlertDetailsMediaSize.exists())
    coded(m_MediaSize, details.AlertDetailsMediaSize.first().GetValue(), kDetailMediaSize,
          &AlertDetailRecord::ulMediaSize);
  if (details.AlertDetailsErrorCode.exists()) {
    AlertDetailRecord d;
    d.ulKind = kDetailErrorCode;
    // Error codes have no word list, so the device's text is passed on as it stands and hr is left
    // alone.
    d.wsText = details.AlertDetailsErrorCode.first().GetValue();
    alert.details.push_back(std::move(d));
  }
  if (details.AlertDetailsDoorCoverLocation.exists())
    coded(m_DoorCover, details.AlertDetailsDoorCoverLocation.first().GetValue(), kDetailDoorCover,
          &AlertDetailRecord::ulDoorCover);
  if (details.AlertDetailsConsumableTypeEnum.exists())
    coded(m_ConsumableType, details.AlertDetailsConsumableTypeEnum.first().GetValue(), kDetailConsumableType,
          &AlertDetailRecord::ulConsumableType);
  if (details.AlertDetailsLocation.exists()) {
    AlertDetailRecord d;
    d.ulKind = kDetailLocation;
    // Free text as well: it fills wsText like an error code does, and only ulKind tells the two
    // apart.
    d.wsText = details.AlertDetailsLocation.first().GetValue();
    alert.details.push_back(std::move(d));
  }
  if (details.AlertDetailsJamLocation.exists())
    coded(m_JamLocation, details.AlertDetailsJamLocation.first().GetValue(), kDetailJamLocation,
          &AlertDetailRecord::ulJamLocation);
  if (details.AlertDetailsJamClearAccessLocation.exists())
    coded(m_JamClearAccess, details.AlertDetailsJamClearAccessLocation.first().GetValue(), kDetailJamClearAccess,
          &AlertDetailRecord::ulJamClearAccess);
  // One record per action, in document order, so a caller can show the steps in the sequence the
  // device listed them.
  for (auto it = details.AlertDetailsUserAction.all(); it; ++it)
    coded(m_UserAction, it->GetValue(), kDetailUserAction, &AlertDetailRecord::ulUserAction);
}

}  // namespace ZuDeviceModel
