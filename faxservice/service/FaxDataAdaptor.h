#pragma once
// The fax data adaptor: the one object through which the fax service's information objects and jobs read the
// device's fax documents and build payloads. Its initialisation walks the discovery tree and makes every fax
// resource known to the document cache, also those the tree does not list; each facade method builds the helper
// of its document for the one call.
#include <string>
#include <utility>
#include <vector>

#include "datamodel/adaptor/DataAdaptor.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/helpers/DovecastRecords.h"
#include "faxmapping/helpers/FaxBlockListRecords.h"
#include "faxmapping/helpers/FaxCallerIdRecords.h"
#include "faxmapping/helpers/FaxConfigRecords.h"
#include "faxmapping/helpers/FaxLogRecords.h"
#include "faxmapping/helpers/FaxPhoneBookRecords.h"
#include "faxmapping/helpers/FaxTestRecords.h"
#include "faxmapping/helpers/FaxUploadRecords.h"
#include "faxmapping/helpers/VedraAddressBookRecords.h"
#include "datamodel/productinfo/ProductStatusDynDataAdaptorHelper.h"
#include <set>

namespace ZuDeviceModel {

// The open time-out the adaptor gives the connection while it lives, when it was lower.
constexpr DWORD kFaxAdaptorMinOpenTimeout = 3000;

class CFaxDataAdaptor : public CDataAdaptorImpl {
 public:
  CFaxDataAdaptor(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient);
  ~CFaxDataAdaptor() override;
  const char* GetTypeName() const override { return "CFaxDataAdaptor"; }

  // Purges the discovery tree, walks it and registers the 22 fax resources; E_FAIL when a registration failed
  // (all are tried), the walk's code when it failed.
  HRESULT Initialize(ZuUtils::IProgress* pProgress) override;

  // Activity log (FaxActivityLogCap, FaxActivityLogDyn).
  HRESULT GetActivityLogResultCodeDisplay(ZuFaxEnums::EnumTable& table);
  HRESULT GetFaxLogCapabilities(FaxLogCapabilities* pCapabilities);
  HRESULT GetFaxLogEntries(std::vector<FaxLogEntry>* pReceived, std::vector<FaxLogEntry>* pSent);
  HRESULT GetFaxLogEntry(DWORD nSessionType, LONGLONG llFaxEntryID, FaxLogEntry* pEntry);
  HRESULT GetResultCodeDisplayPatterns(ZuFaxEnums::EnumTable& table);

  // Fax configuration capabilities (FaxConfigCap, ConsumableConfigCap).
  HRESULT GetDefaultTrayDisplayPatterns(ZuFaxEnums::EnumTable& table);
  HRESULT GetDefaultTraySupported(std::vector<DWORD>* pTrays);
  HRESULT GetDistinctiveRingDisplayPatterns(ZuFaxEnums::EnumTable& table);
  HRESULT GetFaxRecieveForwardDisplay(ZuFaxEnums::EnumTable& table);
  HRESULT GetMaxCompanyNameLength(DWORD* pnLength);
  HRESULT GetMaxFaxNumberLength(DWORD* pnLength);
  HRESULT GetMaxFaxNumberPrefixLength(DWORD* pnLength);
  HRESULT GetMaxPickupRings(DWORD* pnRings);
  HRESULT GetMinPickupRings(DWORD* pnRings);
  HRESULT GetSystemAutoPrintDisplayPatterns(ZuFaxEnums::EnumTable& table);
  HRESULT HasAdditionalPhoneLineFeature(bool* pbHas);
  HRESULT HasDefaultTraySupportFeature(bool* pbHas);
  HRESULT HasDetectDialToneFeature(bool* pbHas);
  HRESULT HasDistinctiveRingFeature(bool* pbHas);
  HRESULT HasFaxNumberPrefixFeature(bool* pbHas);
  HRESULT HasJunkFaxBlockerFeature(bool* pbHas);
  HRESULT HasSetupCompleteFeature(bool* pbHas);
  HRESULT HasTALVEXDefaultFeature(bool* pbHas);

  // Fax configuration (FaxConfigDyn) and its payloads.
  HRESULT GetCompanyName(std::u16string* pwsCompanyName);
  HRESULT GetPhoneNumber(std::u16string* pwsPhoneNumber);
  HRESULT GetFaxForwardingInfoFromDevice(FaxForwardingData* pData);
  HRESULT GetFaxPrefix(std::u16string* pwsPrefix);
  HRESULT GetFaxSetupWizardInfoFromDevice(FaxSetupWizardData* pData);
  HRESULT GetJunkFaxState(DWORD* pnState);
  HRESULT GetJunkFaxStatePayload(IXmlDocumentFactory* pFactory, DWORD nState, IXmlDocument** ppDocument);
  HRESULT IsFaxFromComputerEnabled(bool* pbEnabled);
  HRESULT IsFaxNumberPrefixEnabled(bool* pbEnabled);
  HRESULT GetFaxSetupWizardSettingsPayload(IXmlDocumentFactory* pFactory, const FaxSetupWizardSettings* pSettings,
                                           IXmlDocument** ppDocument);

  // Caller ID and forwarding (CallerIdList, FaxConfigDyn).
  HRESULT GetCallerIDLog(std::vector<FaxCallerIdEntry>* pEntries);
  HRESULT GetFaxForwardingPayload(IXmlDocumentFactory* pFactory, const FaxForwardingData* pData,
                                  IXmlDocument** ppDocument);

  // Dovecast payloads; the out document is null on failure.
  HRESULT GetDovecastPayload(IXmlDocumentFactory* pFactory, const DovecastJobInfo* pInfo, IXmlDocument** ppDocument);
  HRESULT GetFaxImageConfigPayload(IXmlDocumentFactory* pFactory, const FaxPageConfig* pConfig,
                                   IXmlDocument** ppDocument);

  // Facades with logic of their own.
  // The state of the document's job (0 when it has none) and its Dovecast status; the result is the status's.
  HRESULT EvaluateFaxJobStateAndDovecastStatus(IXmlDocument* pDocument, DWORD* pState, DovecastJobStatus* pStatus);
  // Only the state; S_OK also when the document has no job element (the state then stays 0).
  HRESULT EvaluateFaxTestJobState(IXmlDocument* pDocument, DWORD* pState);
  // The same for the job document at the job's URL, fetched from the device.
  HRESULT GetFaxJobStateAndDovecastStatus(const std::u16string& wsJobUrl, DWORD* pState, DovecastJobStatus* pStatus);
  HRESULT GetFaxTestJobState(const std::u16string& wsJobUrl, DWORD* pState, ZuUtils::IProgress* pProgress);
  // The URI the Dovecast manifest gives for "dvcdyn:DovecastResourceType/DovecastConfig".
  HRESULT GetDovecastJobURI(std::u16string& wsUri);
  // Every flag true without a request when the device lists no fax-test capability.
  HRESULT GetFaxTestSupportInfo(FaxTestSupportData* pData);
  // The device lists the job-event resource under a URI of its own.
  HRESULT HasLaserFaxArchiveFeature(bool* pbHas);
  // The discovery tree lists the address-book manifest; the flag is not written without a root or interfaces.
  HRESULT IsVedraAddressBookSupported(bool* pbSupported);

  // Upload of received faxes (FaxUploadCap, FaxUploadDyn, the job event list and a job's pages).
  HRESULT GetFaxUploadCapabilities(FaxUploadCapabilities* pCapabilities);
  // True exactly when the upload capabilities read without failure; the reader's result.
  HRESULT HasPCBasedFaxArchiveFeature(bool* pbHas);
  HRESULT GetFaxUploadInfoFromDevice(FaxUploadInfo* pInfo);
  HRESULT GetFaxUploadPayload(IXmlDocumentFactory* pFactory, const FaxUploadPayload& payload,
                              IXmlDocument** ppDocument);
  HRESULT GetFaxUploadJobs(std::vector<FaxUploadJobInfo>* pJobs, ZuUtils::IProgress* pProgress);
  HRESULT GetFaxUploadJobPages(const std::u16string& wsJobUrl, std::vector<FaxUploadPageInfo>* pPages,
                               ZuUtils::IProgress* pProgress);

  // Fax test job documents: the state (0 when unread) with the results.
  HRESULT EvaluateFaxTestJobStateAndFaxTestStatus(IXmlDocument* pDocument, DWORD* pState, FaxTestStatusData* pStatus);
  HRESULT GetFaxTestJobStateAndFaxTestStatus(const std::u16string& wsJobUrl, DWORD* pState,
                                             FaxTestStatusData* pStatus, ZuUtils::IProgress* pProgress);
  HRESULT GetFaxTestResultDisplay(ZuFaxEnums::EnumTable& table);

  // The internal pages the device prints; unknown JobTypes are skipped: S_OK when one maps, 0x83E8E8EA when none.
  HRESULT GetSupportedInternalPrintPages(std::set<DWORD>& pages, ZuUtils::IProgress* pProgress);

  // Block list (FaxBlockListCap, FaxBlockListDyn) and phone book (FaxPhoneBookCap, FaxPhoneBookDyn).
  HRESULT GetFaxBlockListCapabilities(FaxBlockListCapabilities* pCapabilities);
  HRESULT GetBlockedStatusDisplay(ZuFaxEnums::EnumTable& table);
  HRESULT GetBlockedFaxNumbers(std::vector<BlockedFaxNumberEntry>& entries);
  HRESULT GetAddNewBlockedFaxNumberPayload(IXmlDocumentFactory* pFactory, const std::u16string& wsNumber,
                                           IXmlDocument** ppDocument);
  HRESULT GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities* pCapabilities);
  HRESULT GetFaxPhoneBookEntries(std::vector<FaxPhoneBookEntryInfo>& entries);
  HRESULT GetAddNewPhoneBookEntryPayload(IXmlDocumentFactory* pFactory, const FaxPhoneBookEntryInfo* pEntry,
                                         IXmlDocument** ppDocument);
  HRESULT GetEditAPhoneBookEntryPayload(IXmlDocumentFactory* pFactory, const FaxPhoneBookEntryInfo* pEntry,
                                        IXmlDocument** ppDocument);

  // Product status (ProductStatusDyn).
  HRESULT GetStatusAndAlerts(std::vector<ProductStatusRecord>& status, ProductAlertTable& alerts,
                             ZuUtils::IProgress* pProgress);
  HRESULT GetStatus(std::vector<ProductStatusRecord>& status, ZuUtils::IProgress* pProgress);
  HRESULT GetAlerts(ProductAlertTable& alerts, ZuUtils::IProgress* pProgress);

  // Device address books and their limits (FaxDataAdaptorAddressBook.cpp).
  HRESULT GetVEDRAAddressBookListFromDevice(std::vector<VedraAddressBook>* pBooks);
  HRESULT GetVEDRAAddressBookEntries(std::u16string wsBookUuid, std::vector<VedraAddressBookEntry>* pEntries,
                                     std::u16string wsTrailingSegment);
  HRESULT GetAddNewVedraAddressBookPayload(IXmlDocumentFactory* pFactory, const VedraAddressBook& book,
                                           IXmlDocument** ppDocument);
  HRESULT GetEditAVedraAddressBookPayload(IXmlDocumentFactory* pFactory, const VedraAddressBook& book,
                                          IXmlDocument** ppDocument);
  HRESULT GetAddNewVedraAddressBookContactPayload(IXmlDocumentFactory* pFactory,
                                                  const VedraAddressBookContact& contact, IXmlDocument** ppDocument);
  HRESULT GetEditAAddressBookContactPayload(IXmlDocumentFactory* pFactory, const VedraAddressBookContact& contact,
                                            IXmlDocument** ppDocument);
  HRESULT GetCreateVedraAddressBookGroupPayload(IXmlDocumentFactory* pFactory, const VedraAddressBookGroup& group,
                                                IXmlDocument** ppDocument);
  HRESULT GetEditAVedraAddressBookGroupPayload(IXmlDocumentFactory* pFactory, const VedraAddressBookGroup& group,
                                               IXmlDocument** ppDocument);
  HRESULT GetVedraAddressBookCapabilities(VedraAddressBooksCapInfo* pInfo);
  HRESULT GetVedraAddressBookContactCapabilities(VedraAddressBookContactCapInfo* pInfo);
  HRESULT GetVedraAddressBookEntriesCapabilities(VedraAddressBookEntriesCapInfo* pInfo);
  HRESULT GetVedraAddressBookGroupCapabilities(VedraAddressBookGroupCapInfo* pInfo);

  bool OwnJobEventUri() const { return m_bOwnJobEventUri; }
  bool FaxTestCapListed() const { return m_bFaxTestCapListed; }

 protected:
  // The registration of the resources 1 to 22 (job event first); E_FAIL when one failed.
  HRESULT RegisterFaxResources();
  // The "job:Job" document at the URL; a fetch failure is returned unchanged.
  HRESULT FetchJob(const std::u16string& wsJobUrl, IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress);

 private:
  DWORD m_uSavedOpenTimeout = 0;
  bool m_bOwnJobEventUri = false;
  bool m_bFaxTestCapListed = false;
};

// A job's own data adaptor over the cache (and the client, or none): the one held is released, a new one is held
// with one reference and initialised once. E_OUTOFMEMORY holds none; a failed initialisation keeps the new adaptor
// (a job may try again) and returns its code. pszJob names the job in the log.
HRESULT MakeJobDataAdaptor(IXmlDocumentCache* pCache, ZuIOStack::IHTTPClient* pClient, CFaxDataAdaptor*& held,
                           const char16_t* pszJob);

}  // namespace ZuDeviceModel
