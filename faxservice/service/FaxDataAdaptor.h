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
#include "faxmapping/helpers/FaxLogRecords.h"
#include "faxmapping/helpers/FaxTestRecords.h"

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

  // Fax configuration (FaxConfigDyn).
  HRESULT GetCompanyName(std::u16string* pwsCompanyName);
  HRESULT GetPhoneNumber(std::u16string* pwsPhoneNumber);

  // Dovecast payloads; the out document is null on failure.
  HRESULT GetDovecastPayload(IXmlDocumentFactory* pFactory, const DovecastJobInfo* pInfo, IXmlDocument** ppDocument);
  HRESULT GetFaxImageConfigPayload(IXmlDocumentFactory* pFactory, const FaxPageConfig* pConfig,
                                   IXmlDocument** ppDocument);

  // Facades with logic of their own.
  // The URI the Dovecast manifest gives for "dvcdyn:DovecastResourceType/DovecastConfig".
  HRESULT GetDovecastJobURI(std::u16string& wsUri);
  // Every flag true without a request when the device lists no fax-test capability.
  HRESULT GetFaxTestSupportInfo(FaxTestSupportData* pData);
  // The device lists the job-event resource under a URI of its own.
  HRESULT HasLaserFaxArchiveFeature(bool* pbHas);
  // The discovery tree lists the address-book manifest; the flag is not written without a root or interfaces.
  HRESULT IsVedraAddressBookSupported(bool* pbSupported);

  bool OwnJobEventUri() const { return m_bOwnJobEventUri; }
  bool FaxTestCapListed() const { return m_bFaxTestCapListed; }

 protected:
  // The registration of the resources 1 to 22 (job event first); E_FAIL when one failed.
  HRESULT RegisterFaxResources();

 private:
  DWORD m_uSavedOpenTimeout = 0;
  bool m_bOwnJobEventUri = false;
  bool m_bFaxTestCapListed = false;
};

}  // namespace ZuDeviceModel
