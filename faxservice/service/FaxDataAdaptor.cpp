/*
 * Turns the device's XML documents into fax data, and fax data into XML payloads. Initialize
 * purges the cached discovery tree, runs the base's start-up and registers the fax resources with
 * the document cache; the getters then mostly create a short-lived helper over that cache and
 * return its code. Two flags set during registration decide later answers about fax tests and the
 * archive. From construction to destruction the connection's open time-out is raised to a minimum
 * if it was lower. MakeJobDataAdaptor replaces the adaptor a job object holds and initialises the
 * new one.
 */
#include "faxservice/service/FaxDataAdaptor.h"

#include <new>

#include "datamodel/adaptor/FWJobsHelper.h"
#include "faxservice/service/HandOut.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxTestCapHelper.h"
#include "datamodel/adaptor/ManifestDataAdaptorHelper.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/helpers/DovecastDataAdaptorHelper.h"
#include "faxmapping/helpers/DovecastJobDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorCallerIdListHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorConsumableConfigCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"
#include "faxmapping/helpers/FaxForwardingDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxSetupWizardSettingsDataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

// Used when the job-event descriptor has no URI of its own, and also the yardstick for deciding
// whether it has one.
constexpr const char16_t* kDefaultJobEventUri = u"/Jobs/JobList";
constexpr const char16_t* kDovecastConfigKey = u"dvcdyn:DovecastResourceType/DovecastConfig";
// Must equal an interface's whole resource type; a part of it is no match.
constexpr const char16_t* kAddressBookManifest = u"vedra:corvoVedraAddressBookManifest";

// Holds the descriptor's address, so its URI is read at registration and not fixed when the table
// is built. The short name serves only the error line.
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
// Adding or dropping a row must be matched by this count, or the build stops.
static_assert(sizeof kFaxResources / sizeof kFaxResources[0] == 22);

// Lets constructor and destructor treat a missing client and a missing connection alike: both give
// null, and no time-out is touched.
ZuIOStack::IDeviceConnection* ConnectionOf(ZuIOStack::IHTTPClient* pClient) {
  return pClient != nullptr ? pClient->GetDeviceConnection() : nullptr;
}

}  // namespace

// Raises the connection's open time-out to the adaptor's minimum and remembers the former value
// for the destructor. A longer time-out is left alone, since it already meets the minimum.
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
  // The saved value is put back even if the constructor did not raise it, which also undoes a
  // change made by others in between. The client can still be asked for, because the base is
  // destroyed only after this body.
  if (ZuIOStack::IDeviceConnection* pConnection = ConnectionOf(GetHTTPClient()))
    pConnection->SetOpenTimeout(m_uSavedOpenTimeout);
}

HRESULT CFaxDataAdaptor::Initialize(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::Initialize");
  IXmlDocumentCache* pCache = GetDocumentCache();
  if (pCache == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  // Must precede the base's initialisation, so that a discovery tree cached by earlier work is
  // gone by then.
  pCache->PurgeDocument(Resources::VedraDiscoveryTree.TypeName(), true);
  const HRESULT hr = CDataAdaptorImpl::Initialize(pProgress);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxDataAdaptor::CDataAdaptorImpl::Initialize failed %ld", static_cast<long>(hr));
    return zuLog.SetResult(hr);
  }
  // Comes last because registration reads the descriptors' URIs, and it uses the cache pointer
  // without a test of its own; the null check above covers it.
  return zuLog.SetResult(RegisterFaxResources());
}

HRESULT CFaxDataAdaptor::RegisterFaxResources() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::RegisterFaxResources");
  IXmlDocumentCache* pCache = GetDocumentCache();
  const std::u16string wsJobEventUri = Resources::VedraJobEvent.Uri();
  // With "/Jobs/JobList" or an empty URI the default is set and the flag is not touched; any other
  // URI, such as "/Other/List", sets the flag, and HasLaserFaxArchiveFeature then answers true.
  if (!wsJobEventUri.empty() && wsJobEventUri != kDefaultJobEventUri) {
    m_bOwnJobEventUri = true;
  } else {
    SetResourceUri(Resources::VedraJobEvent.TypeName(), kDefaultJobEventUri);
  }
  bool bFailed = false;
  // The default must be in place before this loop, whose first row registers the job event.
  for (const FaxResource& resource : kFaxResources) {
    // The fax-test resource has no row of its own; its URI is looked at once, on the row of the
    // fax configuration, whether or not that row registers. GetFaxTestSupportInfo depends on the
    // result.
    if (resource.pDescriptor == &Resources::VedraFaxConfigCap && !Resources::VedraFaxTestCap.Uri().empty())
      m_bFaxTestCapListed = true;
    const HRESULT hr = pCache->RegisterResource(resource.pDescriptor->TypeName(), resource.pDescriptor->Uri(),
                                                resource.pDescriptor->CacheClass(), u"");
    if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, u"Failed to register %s resource with the XML document cache.",
             resource.pszShortName);
      // One failure does not end the loop: the other rows are still tried, and those that succeed
      // stay registered when E_FAIL is returned.
      bFailed = true;
    }
  }
  return zuLog.SetResult(bFailed ? E_FAIL : S_OK);
}

// As in the getters that follow, the helper lives for this call only and works on the shared
// cache, so the adaptor itself keeps no copy of the result.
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

// Not the same source as GetActivityLogResultCodeDisplay: this table goes through the activity
// log's dyn helper, that one through its cap helper.
HRESULT CFaxDataAdaptor::GetResultCodeDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  CFaxDataAdaptorFaxActivityLogDynHelper helper(GetDocumentCache());
  return helper.GetResultCodeDisplayPatterns(table);
}

// Name and number go through the config-dyn helper, while the length limits go through the
// config-cap helper.
HRESULT CFaxDataAdaptor::GetCompanyName(std::u16string* pwsCompanyName) {
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return helper.GetCompanyName(pwsCompanyName);
}

HRESULT CFaxDataAdaptor::GetPhoneNumber(std::u16string* pwsPhoneNumber) {
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return helper.GetPhoneNumber(pwsPhoneNumber);
}

HRESULT CFaxDataAdaptor::GetDefaultTrayDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetDefaultTrayDisplayPatterns");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetDefaultTrayDisplayPatterns(table));
}

HRESULT CFaxDataAdaptor::GetDefaultTraySupported(std::vector<DWORD>* pTrays) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetDefaultTraySupported");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  // The helper's method bears another name; it fills a list of numbers, whereas
  // GetDefaultTrayDisplayPatterns fills a display table.
  return zuLog.SetResult(helper.GetDefaultTraySelectionsEnum(pTrays));
}

HRESULT CFaxDataAdaptor::GetDistinctiveRingDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetDistinctiveRingDisplayPatterns");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetDistinctiveRingDisplayPatterns(table));
}

HRESULT CFaxDataAdaptor::GetFaxRecieveForwardDisplay(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxRecieveForwardDisplay");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxRecieveForwardDisplay(table));
}

HRESULT CFaxDataAdaptor::GetMaxCompanyNameLength(DWORD* pnLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetMaxCompanyNameLength");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetMaxCompanyNameLength(pnLength));
}

HRESULT CFaxDataAdaptor::GetMaxFaxNumberLength(DWORD* pnLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetMaxFaxNumberLength");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetMaxFaxNumberLength(pnLength));
}

HRESULT CFaxDataAdaptor::GetMaxFaxNumberPrefixLength(DWORD* pnLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetMaxFaxNumberPrefixLength");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetMaxFaxNumberPrefixLength(pnLength));
}

HRESULT CFaxDataAdaptor::GetMaxPickupRings(DWORD* pnRings) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetMaxPickupRings");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetMaxPickupRings(pnRings));
}

HRESULT CFaxDataAdaptor::GetMinPickupRings(DWORD* pnRings) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetMinPickupRings");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetMinPickupRings(pnRings));
}

HRESULT CFaxDataAdaptor::GetSystemAutoPrintDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetSystemAutoPrintDisplayPatterns");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetSystemAutoPrintDisplay(table));
}

HRESULT CFaxDataAdaptor::HasAdditionalPhoneLineFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasAdditionalPhoneLineFeature");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasAdditionalPhoneLineFeature(pbHas));
}

HRESULT CFaxDataAdaptor::HasDefaultTraySupportFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasDefaultTraySupportFeature");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasDefaultTraySupportFeature(pbHas));
}

HRESULT CFaxDataAdaptor::HasDetectDialToneFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasDetectDialToneFeature");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasDetectDialToneFeature(pbHas));
}

HRESULT CFaxDataAdaptor::HasDistinctiveRingFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasDistinctiveRingFeature");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasDistinctiveRingFeature(pbHas));
}

HRESULT CFaxDataAdaptor::HasFaxNumberPrefixFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasFaxNumberPrefixFeature");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasFaxNumberPrefixFeature(pbHas));
}

HRESULT CFaxDataAdaptor::HasJunkFaxBlockerFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasJunkFaxBlockerFeature");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasJunkFaxBlockerFeature(pbHas));
}

HRESULT CFaxDataAdaptor::HasSetupCompleteFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasSetupCompleteFeature");
  CFaxDataAdaptorFaxConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasSetupCompleteFeature(pbHas));
}

HRESULT CFaxDataAdaptor::HasTALVEXDefaultFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasTALVEXDefaultFeature");
  // A different helper from the feature tests above, so moving this call in with theirs would ask
  // the wrong one.
  CFaxDataAdaptorConsumableConfigCapHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.HasTALVEXDefaultFeature(pbHas));
}

// Reading goes through a helper over the document cache; writing such data starts with
// GetFaxForwardingPayload, whose helper is not given the cache.
HRESULT CFaxDataAdaptor::GetFaxForwardingInfoFromDevice(FaxForwardingData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxForwardingInfoFromDevice");
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxForwardingInfoFromDevice(pData));
}

HRESULT CFaxDataAdaptor::GetFaxPrefix(std::u16string* pwsPrefix) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxPrefix");
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxPrefix(pwsPrefix));
}

HRESULT CFaxDataAdaptor::GetFaxSetupWizardInfoFromDevice(FaxSetupWizardData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxSetupWizardInfoFromDevice");
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetFaxSetupWizardInfoFromDevice(pData));
}

HRESULT CFaxDataAdaptor::GetJunkFaxState(DWORD* pnState) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetJunkFaxState");
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetJunkFaxState(pnState));
}

HRESULT CFaxDataAdaptor::IsFaxFromComputerEnabled(bool* pbEnabled) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::IsFaxFromComputerEnabled");
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.IsFaxFromComputerEnabled(pbEnabled));
}

HRESULT CFaxDataAdaptor::IsFaxNumberPrefixEnabled(bool* pbEnabled) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::IsFaxNumberPrefixEnabled");
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.IsFaxNumberPrefixEnabled(pbEnabled));
}

HRESULT CFaxDataAdaptor::GetJunkFaxStatePayload(IXmlDocumentFactory* pFactory, DWORD nState, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetJunkFaxStatePayload");
  // Unlike the other payload builders below, this one sits in the config-dyn helper and is given
  // the cache.
  CFaxDataAdaptorFaxConfigDynHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetJunkFaxStatePayload(pFactory, nState, ppDocument));
}

HRESULT CFaxDataAdaptor::GetFaxSetupWizardSettingsPayload(IXmlDocumentFactory* pFactory,
                                                          const FaxSetupWizardSettings* pSettings,
                                                          IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxSetupWizardSettingsPayload");
  // Checked here because the pointer is dereferenced below to pass the settings on, which null
  // would not survive.
  if (pSettings == nullptr) return zuLog.SetResult(E_INVALIDARG);
  // No cache is passed: the helper gets just the settings and the factory to work from.
  CFaxSetupWizardSettingsDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetFaxSetupWizardSettingsPayload(pFactory, *pSettings, ppDocument));
}

HRESULT CFaxDataAdaptor::GetCallerIDLog(std::vector<FaxCallerIdEntry>* pEntries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetCallerIDLog");
  CFaxDataAdaptorCallerIdListHelper helper(GetDocumentCache());
  return zuLog.SetResult(helper.GetCallerIDLog(pEntries));
}

HRESULT CFaxDataAdaptor::GetFaxForwardingPayload(IXmlDocumentFactory* pFactory, const FaxForwardingData* pData, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxForwardingPayload");
  CFaxForwardingDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetFaxForwardingPayload(pFactory, pData, ppDocument));
}

HRESULT CFaxDataAdaptor::GetDovecastPayload(IXmlDocumentFactory* pFactory, const DovecastJobInfo* pInfo,
                                            IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetDovecastPayload");
  // Cleared first so that a failure before the helper sets it cannot leave a stale pointer that
  // the caller might dispose of.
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

HRESULT CFaxDataAdaptor::EvaluateFaxJobStateAndDovecastStatus(IXmlDocument* pDocument, DWORD* pState,
                                                              DovecastJobStatus* pStatus) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::EvaluateFaxJobStateAndDovecastStatus");
  // The state's own result is not looked at, so a document without a readable job, or a null
  // pState, still has its Dovecast status evaluated; the code returned is that of the status.
  EvaluateFaxTestJobState(pDocument, pState);
  CDovecastJobDataAdaptorHelper helper;
  return zuLog.SetResult(helper.GetDovecastJobStatus(pDocument, pStatus));
}

HRESULT CFaxDataAdaptor::EvaluateFaxTestJobState(IXmlDocument* pDocument, DWORD* pState) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::EvaluateFaxTestJobState");
  if (pState == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *pState = 0;
  // Given null arguments because GetJob here works on the document handed in.
  CFWJobsHelper jobs(nullptr, nullptr, 0, false);
  CFWJobInfo job;
  // A job that cannot be read leaves the state at 0 and still returns S_OK, so callers must look
  // at the state and not only at the code.
  if (SUCCEEDED(jobs.GetJob(pDocument, job))) *pState = job.JobState;
  return S_OK;
}

HRESULT CFaxDataAdaptor::GetFaxJobStateAndDovecastStatus(const std::u16string& wsJobUrl, DWORD* pState,
                                                         DovecastJobStatus* pStatus) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxJobStateAndDovecastStatus");
  // Set before the fetch, so a failed one gives state 0 and not the caller's old value. The status
  // is not reset here.
  if (pState != nullptr) *pState = 0;
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = FetchJob(wsJobUrl, &pDocument, nullptr);
  if (SUCCEEDED(hr)) hr = EvaluateFaxJobStateAndDovecastStatus(pDocument, pState, pStatus);
  // Tested apart from hr, so that a document is released even if fetching or evaluation failed.
  if (pDocument != nullptr) pDocument->Dispose();
  return zuLog.SetResult(hr);
}

HRESULT CFaxDataAdaptor::GetFaxTestJobState(const std::u16string& wsJobUrl, DWORD* pState,
                                            ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxTestJobState");
  if (pState != nullptr) *pState = 0;
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = FetchJob(wsJobUrl, &pDocument, pProgress);
  // Here a null pState comes back as E_INVALIDARG, after the fetch;
  // GetFaxJobStateAndDovecastStatus lets it pass.
  if (SUCCEEDED(hr)) hr = EvaluateFaxTestJobState(pDocument, pState);
  if (pDocument != nullptr) pDocument->Dispose();
  return zuLog.SetResult(hr);
}

// Asks the cache for the job at the given URL. The caller disposes of the document; both callers
// start with a null pointer, which tells them afterwards whether there is one.
HRESULT CFaxDataAdaptor::FetchJob(const std::u16string& wsJobUrl, IXmlDocument** ppDocument,
                                  ZuUtils::IProgress* pProgress) {
  IXmlDocumentCache* pCache = GetDocumentCache();
  if (pCache == nullptr) return E_UNEXPECTED;
  return pCache->GetDocument(Resources::JobJob.TypeName(), wsJobUrl, ppDocument, pProgress);
}

// Parses the Dovecast manifest into a local object, then looks up the configuration's key in it.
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
  // The first entry wins when there are several. With none, the code is still the lookup's success
  // and wsUri keeps the caller's value, so an empty string going in tells the cases apart.
  if (!nodes.empty()) wsUri = nodes.front().wsUri;
  return zuLog.SetResult(hr);
}

HRESULT CFaxDataAdaptor::GetFaxTestSupportInfo(FaxTestSupportData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::GetFaxTestSupportInfo");
  if (pData == nullptr) return zuLog.SetResult(E_INVALIDARG);
  // The flag comes from registration. Without a listed fax-test resource no document is read, and
  // the seven values given below are all true.
  if (m_bFaxTestCapListed) {
    CFaxDataAdaptorFaxTestCapHelper helper(GetDocumentCache());
    return zuLog.SetResult(helper.GetFaxTestSupportInfo(pData));
  }
  *pData = {true, true, true, true, true, true, true};
  return S_OK;
}

HRESULT CFaxDataAdaptor::HasLaserFaxArchiveFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptor::HasLaserFaxArchiveFeature");
  // The answer is the flag from RegisterFaxResources; before registration has run it says nothing
  // about the device.
  if (pbHas == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *pbHas = m_bOwnJobEventUri;
  return S_OK;
}

// Searches the discovery tree's interfaces for the address-book manifest. The answer is written
// only when there is an interface to test, so a caller should preset it to false; S_OK alone does
// not show that it was written.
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
  // Exceptions from the XML binding are held in here, so the document is still released below and
  // the cache's success code is still returned.
  try {
    ZuVedraXml::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    if (document.DiscoveryTree.exists()) {
      const ZuVedraXml::vedra::CDiscoveryTree tree = document.DiscoveryTree.first();
      for (auto it = tree.SupportedIfc.all(); it; ++it) {
        *pbSupported = it->ResourceType.exists() && it->ResourceType.first().GetValue() == kAddressBookManifest;
        // Each entry overwrites the answer, so the search must stop at a match: for types A, the
        // manifest and B it goes false, true and ends. Without the break, B would turn it back to
        // false. An entry without a type counts as false.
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

HRESULT MakeJobDataAdaptor(IXmlDocumentCache* pCache, ZuIOStack::IHTTPClient* pClient, CFaxDataAdaptor*& held,
                           const char16_t* pszJob) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::MakeJobDataAdaptor");
  // The old adaptor goes before the new one is constructed. If this drops its last reference, its
  // destructor restores the open time-out first; the other way round, the new adaptor would save
  // the raised value, and the old one would then lower the time-out under it.
  ReplaceHeld<CFaxDataAdaptor>(held, nullptr);
  // The nothrow form turns a failed allocation into null, which is logged and returned as
  // E_OUTOFMEMORY instead of an exception.
  CFaxDataAdaptor* pAdaptor = new (std::nothrow) CFaxDataAdaptor(pCache, pClient);
  if (!pAdaptor) {
    ZU_LOG(ZuLogging::kLogError, u"%s::Initialize: Failed to allocate CFaxDataAdaptor", pszJob);
    return E_OUTOFMEMORY;
  }
  // Stored before Initialize, so after a failure held still points to the adaptor; the caller has
  // to go by the code and not by the pointer.
  ReplaceHeld(held, pAdaptor);
  const HRESULT hr = held->Initialize(nullptr);
  if (FAILED(hr))
    ZU_LOG(ZuLogging::kLogError, u"%s:: Initialize: Failed to initialize FaxDataAdaptor, hr = %d", pszJob, hr);
  return hr;
}

}  // namespace ZuDeviceModel
