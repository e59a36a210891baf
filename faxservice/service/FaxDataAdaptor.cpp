#include "faxservice/service/FaxDataAdaptor.h"

#include "faxmapping/helpers/FaxDataAdaptorFaxTestCapHelper.h"

#include "datamodel/adaptor/ManifestDataAdaptorHelper.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/helpers/DovecastDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

constexpr const char16_t* kDefaultJobEventUri = u"/Jobs/JobList";
constexpr const char16_t* kDovecastConfigKey = u"dvcdyn:DovecastResourceType/DovecastConfig";
constexpr const char16_t* kAddressBookManifest = u"vedra:corvoVedraAddressBookManifest";

struct FaxResource {
  const VedraResourceDescriptor* pDescriptor;
  const char16_t* pszShortName;
};

// In the order of registration; the job event comes first.
const FaxResource kFaxResources[] = {
    {&Resources::VedraJobEvent, u"FaxUploadJobs"},
    {&Resources::VedraFaxConfigCap, u"FaxConfigCap"},
    {&Resources::VedraFaxConfigDyn, u"FaxConfigDyn"},
    {&Resources::VedraFaxBlockListCap, u"FaxBlockListCap"},
    {&Resources::VedraFaxBlockListDyn, u"FaxBlockListDyn"},
    {&Resources::VedraFaxActivityLogCap, u"FaxActivityLogCap"},
    {&Resources::VedraFaxActivityLogDyn, u"FaxActivityLogDyn"},
    {&Resources::VedraFaxPhoneBookCap, u"FaxPhoneBookCap"},
    {&Resources::VedraFaxPhoneBookDyn, u"FaxPhoneBookDyn"},
    {&Resources::VedraCallerIdList, u"CallerIdList"},
    {&Resources::FaxcfgdynSystemSettings, u"SystemSettings"},
    {&Resources::JobJob, u"FWJob"},
    {&Resources::IpcapInternalPrintCap, u"InternalPrintCap"},
    {&Resources::VedraProductConfigDyn, u"ProductConfigDyn"},
    {&Resources::JobJobs, u"FWJobsDyn"},
    {&Resources::AddrAddressBooks, u"AddressBooks"},
    {&Resources::AddrAddressBookEntries, u"AddressBookEntriesGroup"},
    {&Resources::AddrAddressBookGroup, u"AddressBookGroup"},
    {&Resources::AddrAddressBooksCap, u"AddressBooksCap"},
    {&Resources::AddrAddressBookEntriesCap, u"AddressBookEntriesCap"},
    {&Resources::AddrAddressBookGroupCap, u"AddressBookGroupCap"},
    {&Resources::AddrAddressBookContactCap, u"AddressBookContactCap"},
};
static_assert(sizeof kFaxResources / sizeof kFaxResources[0] == 22);

ZuIOStack::IDeviceConnection* ConnectionOf(ZuIOStack::IHTTPClient* pClient) {
  return pClient != nullptr ? pClient->GetDeviceConnection() : nullptr;
}

}  // namespace

CFaxDataAdaptor::CFaxDataAdaptor(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient)
    : CDataAdaptorImpl(pDocumentCache, pHTTPClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::CFaxDataAdaptor");
  if (ZuIOStack::IDeviceConnection* pConnection = ConnectionOf(pHTTPClient)) {
    m_uSavedOpenTimeout = pConnection->GetOpenTimeout();
    if (m_uSavedOpenTimeout < kFaxAdaptorMinOpenTimeout) pConnection->SetOpenTimeout(kFaxAdaptorMinOpenTimeout);
  }
}

CFaxDataAdaptor::~CFaxDataAdaptor() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::~CFaxDataAdaptor");
  if (ZuIOStack::IDeviceConnection* pConnection = ConnectionOf(GetHTTPClient()))
    pConnection->SetOpenTimeout(m_uSavedOpenTimeout);
}

HRESULT CFaxDataAdaptor::Initialize(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::Initialize");
  IXmlDocumentCache* pCache = GetDocumentCache();
  if (pCache == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  pCache->PurgeDocument(Resources::VedraDiscoveryTree.TypeName(), true);
  const HRESULT hr = CDataAdaptorImpl::Initialize(pProgress);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxDataAdaptor::CDataAdaptorImpl::Initialize failed %ld", static_cast<long>(hr));
    return zuLog.SetResult(hr);
  }
  return zuLog.SetResult(RegisterFaxResources());
}

HRESULT CFaxDataAdaptor::RegisterFaxResources() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::RegisterFaxResources");
  IXmlDocumentCache* pCache = GetDocumentCache();
  const std::u16string wsJobEventUri = Resources::VedraJobEvent.Uri();
  if (!wsJobEventUri.empty() && wsJobEventUri != kDefaultJobEventUri) {
    m_bOwnJobEventUri = true;
  } else {
    SetResourceUri(Resources::VedraJobEvent.TypeName(), kDefaultJobEventUri);
  }
  bool bFailed = false;
  for (const FaxResource& resource : kFaxResources) {
    if (resource.pDescriptor == &Resources::VedraFaxConfigCap && !Resources::VedraFaxTestCap.Uri().empty())
      m_bFaxTestCapListed = true;
    const HRESULT hr = pCache->RegisterResource(resource.pDescriptor->TypeName(), resource.pDescriptor->Uri(),
                                                resource.pDescriptor->CacheClass(), u"");
    if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, u"Failed to register %s resource with the XML document cache.",
             resource.pszShortName);
      bFailed = true;
    }
  }
  return zuLog.SetResult(bFailed ? E_FAIL : S_OK);
}

HRESULT CFaxDataAdaptor::GetActivityLogResultCodeDisplay(ZuFaxEnums::EnumTable& table) {
  CFaxDataAdaptorFaxActivityLogCapHelper helper(GetDocumentCache());
  return helper.GetActivityLogResultCodeDisplay(table);
}

HRESULT CFaxDataAdaptor::GetFaxLogCapabilities(FaxLogCapabilities* pCapabilities) {
  CFaxDataAdaptorFaxActivityLogCapHelper helper(GetDocumentCache());
  return helper.GetFaxLogCapabilities(pCapabilities);
}

HRESULT CFaxDataAdaptor::GetFaxLogEntries(std::vector<FaxLogEntry>* pReceived, std::vector<FaxLogEntry>* pSent) {
  CFaxDataAdaptorFaxActivityLogDynHelper helper(GetDocumentCache());
  return helper.GetFaxLogEntries(pReceived, pSent);
}

HRESULT CFaxDataAdaptor::GetFaxLogEntry(DWORD nSessionType, LONGLONG llFaxEntryID, FaxLogEntry* pEntry) {
  CFaxDataAdaptorFaxActivityLogDynHelper helper(GetDocumentCache());
  return helper.GetFaxLogEntry(nSessionType, llFaxEntryID, pEntry);
}

HRESULT CFaxDataAdaptor::GetResultCodeDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  CFaxDataAdaptorFaxActivityLogDynHelper helper(GetDocumentCache());
  return helper.GetResultCodeDisplayPatterns(table);
}

HRESULT CFaxDataAdaptor::GetCompanyName(std::u16string* pwsCompanyName) {
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return helper.GetCompanyName(pwsCompanyName);
}

HRESULT CFaxDataAdaptor::GetPhoneNumber(std::u16string* pwsPhoneNumber) {
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return helper.GetPhoneNumber(pwsPhoneNumber);
}

HRESULT CFaxDataAdaptor::GetDovecastPayload(IXmlDocumentFactory* pFactory, const DovecastJobInfo* pInfo,
                                            IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetDovecastPayload");
  if (ppDocument != nullptr) *ppDocument = nullptr;
  CDovecastDataAdaptorHelper helper;
  const HRESULT hr = helper.GetDovecastPayload(pFactory, pInfo, ppDocument);
  if (FAILED(hr)) ZU_LOG(ZuLogging::kLogError, u"CFaxDataAdaptor::GetDovecastPayload failed %ld", static_cast<long>(hr));
  return zuLog.SetResult(hr);
}

HRESULT CFaxDataAdaptor::GetFaxImageConfigPayload(IXmlDocumentFactory* pFactory, const FaxPageConfig* pConfig,
                                                  IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxImageConfigPayload");
  if (ppDocument != nullptr) *ppDocument = nullptr;
  CDovecastDataAdaptorHelper helper;
  const HRESULT hr = helper.GetFaxImageConfigPayload(pFactory, pConfig, ppDocument);
  if (FAILED(hr))
    ZU_LOG(ZuLogging::kLogError, u"CFaxDataAdaptor::GetFaxImageConfigPayload failed %ld", static_cast<long>(hr));
  return zuLog.SetResult(hr);
}

HRESULT CFaxDataAdaptor::GetDovecastJobURI(std::u16string& wsUri) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetDovecastJobURI");
  CManifestInformation information;
  CManifestDataAdaptorHelper manifest(GetDocumentCache());
  // A failed parse shows as a failed lookup.
  manifest.ParseManifest(Resources::VedraDovecastManifest.TypeName(), &information, nullptr);
  std::vector<ResourceDescription> nodes;
  const HRESULT hr = information.GetResourceDescription(kDovecastConfigKey, nodes);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxDataAdaptor::GetDovecastJobURI failed %ld", static_cast<long>(hr));
    return zuLog.SetResult(hr);
  }
  if (!nodes.empty()) wsUri = nodes.front().wsUri;
  return zuLog.SetResult(hr);
}

HRESULT CFaxDataAdaptor::GetFaxTestSupportInfo(FaxTestSupportData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxTestSupportInfo");
  if (pData == nullptr) return zuLog.SetResult(E_INVALIDARG);
  if (m_bFaxTestCapListed) {
    CFaxDataAdaptorFaxTestCapHelper helper(GetDocumentCache());
    return zuLog.SetResult(helper.GetFaxTestSupportInfo(pData));
  }
  *pData = {true, true, true, true, true, true, true};
  return S_OK;
}

HRESULT CFaxDataAdaptor::HasLaserFaxArchiveFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasLaserFaxArchiveFeature");
  if (pbHas == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *pbHas = m_bOwnJobEventUri;
  return S_OK;
}

HRESULT CFaxDataAdaptor::IsVedraAddressBookSupported(bool* pbSupported) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::IsVedraAddressBookSupported");
  IXmlDocumentCache* pCache = GetDocumentCache();
  if (pCache == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  if (pbSupported == nullptr) return zuLog.SetResult(E_INVALIDARG);
  IXmlDocument* pDocument = nullptr;
  const HRESULT hr = pCache->GetDocument(Resources::VedraDiscoveryTree.TypeName(), &pDocument, nullptr, true);
  if (FAILED(hr) || pDocument == nullptr) {
    if (pDocument != nullptr) pDocument->Dispose();
    return zuLog.SetResult(hr);
  }
  try {
    ZuVedraXml::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    if (document.DiscoveryTree.exists()) {
      const ZuVedraXml::vedra::CDiscoveryTree tree = document.DiscoveryTree.first();
      for (auto it = tree.SupportedIfc.all(); it; ++it) {
        *pbSupported = it->ResourceType.exists() && it->ResourceType.first().GetValue() == kAddressBookManifest;
        if (*pbSupported) break;
      }
    }
  } catch (...) {
    // A tree the binding cannot read answers like one without interfaces.
    ZU_LOG(ZuLogging::kLogError, u"CFaxDataAdaptor::IsVedraAddressBookSupported could not read the discovery tree");
  }
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
