/*
 * Reads the ProductConfigDyn document into plain records and builds new documents that carry a
 * clock or a region to the device. The getters pass a lambda to ReadDocument, which fetches the
 * document from the cache, checks that the wanted section is there, runs the lambda on the root
 * and gives the document back. The clock setters meet in BuildClockDocument, one coming from a
 * SYSTEMTIME and the other from text through ParseTimeText. A document built here belongs to the
 * caller, who sends it with SendProductConfigDyn and then disposes it. The helper's shared state
 * is its counted cache reference and one map for enable words.
 */
#include "datamodel/productinfo/ProductConfigDynDataAdaptorHelper.h"

#include <cstdio>

#include "datamodel/productinfo/DeviceValues.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/SystemTimeWrapper.h"
#include "platform/base/Utf.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace {

namespace V = ZuVedraXml;

// The name is built on the first call and then kept, so later calls return a reference to the same
// string, which stays valid until the process ends.
const std::u16string& ProductConfigType() {
  static const std::u16string type = Resources::VedraProductConfigDyn.TypeName();
  return type;
}

// Builds a map for a single lookup. The index it gives counts from 1 in list order, so with
// {"Yes", "No"} a "Yes" gives 1 and a "No" gives 2. Callers test the HRESULT before they read the
// index.
HRESULT LookUp(std::vector<std::u16string> values, uint64_t count, const std::u16string& value, uint32_t& index) {
  return EnumerationMap(std::move(values), count).GetIndex(value, index);
}

HRESULT LookUp(const altova::meta::TypeRow& type, uint64_t count, const std::u16string& value, uint32_t& index) {
  return EnumerationMap(type, count).GetIndex(value, index);
}

}  // namespace

void ProductInfoRecord::Reset() {
  *this = ProductInfoRecord();
  // This has to follow the assignment above, which sets the date to zeros and would otherwise
  // overwrite the value that SystemTimeWrapper supplies.
  stFirmwareDate = ZuUtils::SystemTimeWrapper();
}

// Takes a counted reference that the destructor gives back. A null cache is accepted here and
// shows up later, when a read or a build returns ZU_E_NOT_INITIALIZED.
CProductConfigDynDataAdaptorHelper::CProductConfigDynDataAdaptorHelper(IXmlDocumentCache* pDocumentCache)
    : m_pDocumentCache(pDocumentCache), m_EnableMap(V::dd::CEnableDisable::StaticInfo(), 2) {
  if (m_pDocumentCache) m_pDocumentCache->AddRef();
}

CProductConfigDynDataAdaptorHelper::~CProductConfigDynDataAdaptorHelper() {
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
}

// Shared frame of the getters. The reader runs only once the root and the requested section exist,
// so it may call first() on that section without a check of its own; other elements it must test
// itself. The reader's HRESULT becomes the result, and the three exception types that
// ReadDeviceValues catches become 0x83E8E8EA.
template <class Reader>
HRESULT CProductConfigDynDataAdaptorHelper::ReadDocument(Section section, ZuUtils::IProgress* pProgress,
                                                         Reader&& read) {
  ZU_LOG_FUNCTION(u"CProductConfigDynDataAdaptorHelper::ReadDocument");
  if (!m_pDocumentCache) return zuLog.SetResult(ZU_E_NOT_INITIALIZED);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pDocumentCache->GetDocument(ProductConfigType(), &pDocument, pProgress, true);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to retrieve ProductConfigDyn resource");
    // A failed fetch may still have handed out a document, so it is given back on this path too.
    if (pDocument) pDocument->Dispose();
    return zuLog.SetResult(hr);
  }
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  // A device value that does not parse ends the read like a missing element: the process must survive it.
  hr = ReadDeviceValues(u"ProductConfigDyn", [&]() -> HRESULT {
    // The typed tree is local to the lambda, so it is destroyed before the Dispose below gives up
    // the document it was filled from.
    V::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    const char* section_name = section == Section::Information ? "ZuVedraXml::prdcfgdyn::CProductInformation"
                                                               : "ZuVedraXml::prdcfgdyn2::CProductSettings";
    // Throwing instead of returning a code lets ReadDeviceValues log the name of the missing
    // section before it turns the failure into 0x83E8E8EA.
    if (!document.ProductConfigDyn.exists()) throw CXmlNotAccessibleException(section_name);
    const V::prdcfgdyn2::CProductConfigDyn root = document.ProductConfigDyn.first();
    const bool present =
        section == Section::Information ? root.ProductInformation.exists() : root.ProductSettings.exists();
    if (!present) throw CXmlNotAccessibleException(section_name);
    return read(root);
  });
  // Reached after success, after a code returned by the reader and after a caught exception alike,
  // so the fetched reference is given back once on each of these paths.
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

// The reset comes first, so an absent optional element leaves its field at the default and nothing
// survives from an earlier read. Fields are written straight into the record: if a later value
// fails to parse, the ones read before it stay filled although the call returns a failure.
HRESULT CProductConfigDynDataAdaptorHelper::GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress) {
  record.Reset();
  return ReadDocument(Section::Information, pProgress, [&](const V::prdcfgdyn2::CProductConfigDyn& root) {
    const V::prdcfgdyn::CProductInformation info = root.ProductInformation.first();
    if (info.Manufacturer.exists()) {
      const V::prdcfgdyn::CManufacturer m = info.Manufacturer.first();
      if (m.Name.exists()) record.wsManufacturer = m.Name.first().GetValue();
    }
    if (info.MakeAndModelBase.exists()) record.wsMakeAndModelBase = info.MakeAndModelBase.first().GetValue();
    if (info.MakeAndModelFamily.exists()) record.wsMakeAndModelFamily = info.MakeAndModelFamily.first().GetValue();
    if (info.MakeAndModel.exists()) record.wsMakeAndModel = info.MakeAndModel.first().GetValue();
    if (info.ProductNumber.exists()) record.wsProductNumber = info.ProductNumber.first().GetValue();
    if (info.SerialNumber.exists()) record.wsSerialNumber = info.SerialNumber.first().GetValue();
    if (info.ServiceID.exists()) record.wsServiceID = info.ServiceID.first().GetValue();
    if (info.Version.exists()) {
      const V::dd::CVersion version = info.Version.first();
      if (version.Revision.exists()) record.wsFirmwareRevision = version.Revision.first().GetValue();
      if (version.Date.exists()) {
        // Only the calendar date is taken from the element; the time-of-day fields keep what Reset
        // gave them.
        const altova::DateTime date = altova::ParseDate(version.Date.first().GetValue());
        record.stFirmwareDate.wYear = static_cast<WORD>(date.Year());
        record.stFirmwareDate.wMonth = static_cast<WORD>(date.Month());
        record.stFirmwareDate.wDay = static_cast<WORD>(date.Day());
      }
    }
    if (info.SKUIdentifier.exists()) record.wsSKUIdentifier = info.SKUIdentifier.first().GetValue();
    if (info.UUID.exists()) record.wsUUID = info.UUID.first().GetValue();
    if (info.RegionInformation.exists()) {
      const V::dd::CRegionInformation region = info.RegionInformation.first();
      if (region.SuccessfulAttemptsRemaining.exists())
        record.ulSuccessfulAttemptsRemaining =
            static_cast<uint32_t>(region.SuccessfulAttemptsRemaining.first().GetIntValue());
      if (region.FailedAttemptsRemaining.exists())
        record.ulFailedAttemptsRemaining =
            static_cast<uint32_t>(region.FailedAttemptsRemaining.first().GetIntValue());
      // Absent leaves the default of -1, so a caller can tell a missing code from a reported 0.
      if (region.RegionSetupCode.exists())
        record.lRegionSetupCode = static_cast<int32_t>(region.RegionSetupCode.first().GetIntValue());
    }
    if (info.PasswordStatus.exists()) {
      record.wsPasswordStatus = info.PasswordStatus.first().GetValue();
      uint32_t index = 0;
      // The device's own word is kept in wsPasswordStatus whatever the lookup says. The flag
      // becomes true only for the first word of the two-word type; an unknown word leaves it
      // false.
      if (SUCCEEDED(LookUp(V::dd::CPasswordStatus::StaticInfo(), 2, record.wsPasswordStatus, index)))
        record.bPasswordSet = index == 1;
    }
    if (info.MakeAndModelAppend.exists()) record.wsMakeAndModelAppend = info.MakeAndModelAppend.first().GetValue();
    return S_OK;
  });
}

HRESULT CProductConfigDynDataAdaptorHelper::GetFirmwareDownloadId(std::vector<uint8_t>& bytes,
                                                                  ZuUtils::IProgress* pProgress) {
  bytes.clear();
  return ReadDocument(Section::Information, pProgress, [&](const V::prdcfgdyn2::CProductConfigDyn& root) {
    const V::prdcfgdyn::CProductInformation info = root.ProductInformation.first();
    // The identifier is the whole point of this call, so its absence is a failure, whereas
    // GetProductInfo simply leaves a missing element at its default. The vector was cleared
    // beforehand and stays empty.
    if (!info.FirmwareDownloadID.exists()) return ZU_E_XML_NOT_ACCESSIBLE;
    bytes = info.FirmwareDownloadID.first().GetValue();
    return S_OK;
  });
}

// Reads the settings section into the record. Flags start at false and are raised only by a word
// that is recognised, so an absent or unknown value reads as off.
HRESULT CProductConfigDynDataAdaptorHelper::GetProductSettings(ProductSettingsRecord& record,
                                                               ZuUtils::IProgress* pProgress) {
  record.bFaxEnabled = false;
  record.bEWSPresent = false;
  record.bEWSEnabled = false;
  // The URIs are appended further down, so a record used for a second read would otherwise collect
  // the old ones as well.
  record.EWSURIs.clear();
  record.bControlPanelMostlyRestricted = false;
  return ReadDocument(Section::Settings, pProgress, [&](const V::prdcfgdyn2::CProductConfigDyn& root) {
    const V::prdcfgdyn2::CProductSettings settings = root.ProductSettings.first();
    uint32_t index = 0;
    // Index 1 is "Yes", the first entry of the list given here. A "No", an unknown word and a
    // missing element all leave the flag false.
    if (settings.Fax.exists() && SUCCEEDED(LookUp({u"Yes", u"No"}, 2, settings.Fax.first().GetValue(), index)) &&
        index == 1)
      record.bFaxEnabled = true;
    if (settings.TimeStamp.exists()) {
      const altova::DateTime t = settings.TimeStamp.first().GetDateTimeValue();
      record.stDeviceTime.wYear = static_cast<WORD>(t.Year());
      record.stDeviceTime.wMonth = static_cast<WORD>(t.Month());
      record.stDeviceTime.wDay = static_cast<WORD>(t.Day());
      record.stDeviceTime.wHour = static_cast<WORD>(t.Hour());
      record.stDeviceTime.wMinute = static_cast<WORD>(t.Minute());
      record.stDeviceTime.wSecond = static_cast<WORD>(t.Second());
      // sTimeZone is 0 both for a zone of zero minutes and for no zone at all; bHasTimeZone is
      // what tells the two apart.
      record.bHasTimeZone = t.HasTimezone();
      record.sTimeZone = t.HasTimezone() ? t.timezone : 0;
    }
    if (settings.ControlPanelAccess.exists()) {
      record.wsControlPanelAccess = settings.ControlPanelAccess.first().GetValue();
      const HRESULT hrLookup =
          LookUp(V::dd::CControlPanelAccess::StaticInfo(), 5, record.wsControlPanelAccess, index);
      // The index variable is shared by the lookups in this reader, so it counts only when this
      // one succeeded. The flag stands for the second of the five access words, and the word
      // itself stays in wsControlPanelAccess.
      record.bControlPanelMostlyRestricted = SUCCEEDED(hrLookup) && index == 2;
    }
    if (settings.EWS.exists()) {
      const V::prdcfgdyn::CEWS ews = settings.EWS.first();
      // Presence is taken from the EnableDisable child, not from the EWS element: an EWS with URIs
      // alone still fills EWSURIs but leaves bEWSPresent false.
      if (ews.EnableDisable.exists()) {
        record.bEWSPresent = true;
        if (SUCCEEDED(m_EnableMap.GetIndex(ews.EnableDisable.first().GetValue(), index)))
          record.bEWSEnabled = index == 1;
      }
      for (auto it = ews.ResourceURI.all(); it; ++it) record.EWSURIs.push_back(it->GetValue());
    }
    return S_OK;
  });
}

// Formats the device clock as text that ParseTimeText can read back. A device that reports no
// TimeStamp gives S_OK with an empty text, so callers must check for empty as well as for failure.
HRESULT CProductConfigDynDataAdaptorHelper::GetProductTime(std::u16string& text, ZuUtils::IProgress* pProgress) {
  text.clear();
  return ReadDocument(Section::Settings, pProgress, [&](const V::prdcfgdyn2::CProductConfigDyn& root) {
    const V::prdcfgdyn2::CProductSettings settings = root.ProductSettings.first();
    if (!settings.TimeStamp.exists()) return S_OK;
    const altova::DateTime t = settings.TimeStamp.first().GetDateTimeValue();
    char buffer[30];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02dT%02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(),
                  t.Minute(), t.Second());
    std::string narrow = buffer;
    if (t.HasTimezone()) {
      // Division truncates toward zero, so both parts carry the zone's sign: 330 gives 5 and 30,
      // written "+05:30", while -330 gives -5 and -30, written "+-5:-30".
      const int hours = t.timezone / 60;
      const int minutes = t.timezone - 60 * hours;
      char zone[15];
      std::snprintf(zone, sizeof zone, "+%02d:%02d", hours, minutes);
      narrow += zone;
    }
    text = zu::ToUtf16(narrow);
    return S_OK;
  });
}

// Finds the separators from left to right, each search starting after the previous hit, and only
// then converts the pieces between them. The outputs are therefore untouched when E_INVALIDARG is
// returned. Ranges are not checked here; an empty piece reads as 0, and trailing characters are
// ignored, so seconds of "09.5" read as 9.
HRESULT CProductConfigDynDataAdaptorHelper::ParseTimeText(const std::u16string& text, int& year, int& month, int& day,
                                                          int& hour, int& minute, int& second, int16_t& zone) {
  const size_t npos = std::u16string::npos;
  const size_t dash1 = text.find(u'-');
  if (dash1 == npos) return E_INVALIDARG;
  const size_t dash2 = text.find(u'-', dash1 + 1);
  if (dash2 == npos) return E_INVALIDARG;
  const size_t tee = text.find(u'T', dash2 + 1);
  if (tee == npos) return E_INVALIDARG;
  const size_t colon1 = text.find(u':', tee + 1);
  if (colon1 == npos) return E_INVALIDARG;
  const size_t colon2 = text.find(u':', colon1 + 1);
  if (colon2 == npos) return E_INVALIDARG;
  auto between = [&](size_t from, size_t to) { return std::u16string_view(text).substr(from, to - from); };
  year = ReadDecimal(between(0, dash1));
  month = ReadDecimal(between(dash1 + 1, dash2));
  day = ReadDecimal(between(dash2 + 1, tee));
  hour = ReadDecimal(between(tee + 1, colon1));
  minute = ReadDecimal(between(colon1 + 1, colon2));
  zone = 0;
  // "+H:M" is the form GetProductTime writes; "-HH:MM" is how devices and people write a zone west of UTC.
  size_t sign = text.find(u'+', colon2 + 1);
  bool west = false;
  // Plus has to be tried before minus. In "+-5:-30" a search for the minus first would take the
  // zone for "5:-30" west, which is -(300 - 30) = -270 instead of -330.
  if (sign == npos) {
    sign = text.find(u'-', colon2 + 1);
    west = sign != npos;
  }
  // Without a sign the rest is seconds and the zone stays 0. A trailing "Z" lands here too, since
  // ReadDecimal stops at the letter.
  if (sign == npos) {
    second = ReadDecimal(between(colon2 + 1, text.size()));
    return S_OK;
  }
  second = ReadDecimal(between(colon2 + 1, sign));
  const size_t colon3 = text.find(u':', sign + 1);
  if (colon3 != npos) {
    // Each part keeps its own sign: "+-5:-30" gives -5 * 60 + -30 = -330. For "-05:30" the search
    // stopped at the minus, so the parts give 330 and west negates it to the same -330.
    const int minutes = ReadDecimal(between(sign + 1, colon3)) * 60 + ReadDecimal(between(colon3 + 1, text.size()));
    zone = static_cast<int16_t>(west ? -minutes : minutes);
  }
  return S_OK;
}

// Creates an empty ProductConfigDyn document and appends a ProductSettings holding just a
// TimeStamp. On success the caller owns *ppDocument and must dispose it; on failure it is null and
// the document has been given back here. ppDocument must not be null, which both callers check.
// The zone is in minutes.
HRESULT CProductConfigDynDataAdaptorHelper::BuildClockDocument(int year, int month, int day, int hour, int minute,
                                                               int second, int16_t zone, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"CProductConfigDynDataAdaptorHelper::BuildClockDocument");
  *ppDocument = nullptr;
  if (!m_pDocumentCache) return zuLog.SetResult(ZU_E_NOT_INITIALIZED);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pDocumentCache->CreateEmptyDocument(ProductConfigType(), &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  try {
    V::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    if (!document.ProductConfigDyn.exists())
      throw CXmlNotAccessibleException("ZuVedraXml::prdcfgdyn2::CProductConfigDyn");
    V::prdcfgdyn2::CProductConfigDyn root = document.ProductConfigDyn.first();
    V::prdcfgdyn2::CProductSettings settings = root.ProductSettings.append();
    const altova::DateTime value = altova::DateTime::FromParts(year, month & 0xFF, day & 0xFF, hour & 0xFF,
                                                               minute & 0xFF, second & 0xFF, 0, zone);
    settings.TimeStamp.append().SetDateTimeValue(value);
    *ppDocument = pDocument;
    // Returning here skips the Dispose below, which is how the reference passes to the caller.
    return zuLog.SetResult(S_OK);
  } catch (const CXmlNotAccessibleException& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught CXmlNotAccessibleException on %S", e.what());
    // A missing root is a fault of the document and not of the caller's clock, so it gets a code
    // different from the E_INVALIDARG below.
    hr = ZU_E_XML_NOT_ACCESSIBLE;
  } catch (const altova::Exception& e) {
    // A clock the schema cannot hold is the caller's bad argument; nothing goes to the device.
    ZU_LOG(ZuLogging::kLogException, u"The device clock value is refused: %s", e.message().c_str());
    hr = E_INVALIDARG;
  } catch (const _com_error& e) {
    // The COM error's own code is passed on here, whereas ReadDeviceValues folds such errors into
    // 0x83E8E8EA.
    hr = e.Error();
  }
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

// sZone counts only when bHasZone is true. Otherwise 0 is passed, the same value ParseTimeText
// gives for a text without a zone.
HRESULT CProductConfigDynDataAdaptorHelper::GetTimeStampCmd(const SYSTEMTIME& time, bool bHasZone, int16_t sZone,
                                                            IXmlDocument** ppDocument) {
  if (!ppDocument) return E_POINTER;
  return BuildClockDocument(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                            bHasZone ? sZone : 0, ppDocument);
}

HRESULT CProductConfigDynDataAdaptorHelper::GetProductTimePayload(std::u16string text, IXmlDocument** ppDocument) {
  if (!ppDocument) return E_POINTER;
  *ppDocument = nullptr;
  if (!m_pDocumentCache) return ZU_E_NOT_INITIALIZED;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int16_t zone = 0;
  // Parsing comes before any document is created, so a malformed text has nothing to clean up.
  const HRESULT hr = ParseTimeText(text, year, month, day, hour, minute, second, zone);
  if (FAILED(hr)) return hr;
  return BuildClockDocument(year, month, day, hour, minute, second, zone, ppDocument);
}

// Builds a document whose ProductSettings holds just a RegionSetup with the caller's text, written
// as given without a check against known regions. On success the caller owns the document.
HRESULT CProductConfigDynDataAdaptorHelper::ConstructRegionPayload(const std::u16string& wsRegion,
                                                                   IXmlDocument** ppDocument) {
  if (!ppDocument) return E_POINTER;
  *ppDocument = nullptr;
  if (!m_pDocumentCache) return ZU_E_NOT_INITIALIZED;
  IXmlDocument* pDocument = nullptr;
  const HRESULT hr = m_pDocumentCache->CreateEmptyDocument(ProductConfigType(), &pDocument);
  if (SUCCEEDED(hr) && pDocument) {
    try {
      V::CZuVedraXml document;
      IXmlDocument::GetDocument(pDocument, document);
      if (document.ProductConfigDyn.exists()) {
        V::prdcfgdyn2::CProductConfigDyn root = document.ProductConfigDyn.first();
        V::prdcfgdyn2::CProductSettings settings = root.ProductSettings.append();
        settings.RegionSetup.append().SetTextValue(wsRegion);
      }
    } catch (...) {
      // Any exception gives the half-built document back and leaves *ppDocument at the null set
      // above.
      pDocument->Dispose();
      return ZU_E_XML_NOT_ACCESSIBLE;
    }
  }
  *ppDocument = pDocument;
  return hr;
}

// The caller keeps its document and disposes it after this call, whatever the result. ETag,
// location and headers are needed only as arguments; nothing here reads them afterwards.
HRESULT SendProductConfigDyn(ZuIOStack::IHTTPClient* pClient, IXmlDocument* pDocument,
                             ZuUtils::IProgress* pProgress) {
  CXmlDocumentSender sender;
  sender.SetNoAutoDelete(true);
  HRESULT hr = sender.Initialize(pClient);
  if (FAILED(hr)) return hr;
  std::u16string wsETag, wsLocation;
  ZuIOStack::HeaderMap headers;
  return sender.PutDocument(pDocument, Resources::VedraProductConfigDyn.Uri(), wsETag, wsLocation, headers,
                            pProgress);
}

}  // namespace ZuDeviceModel
