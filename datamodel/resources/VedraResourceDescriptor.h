/*
 * Finds a resource type by its name and tells callers where its document lives and whether it may
 * be cached. Constructing a descriptor makes it reachable by name; SetResourceUri looks a name up
 * and swaps that descriptor's URI, and readers fetch a copy through Uri(). The registry holds
 * plain pointers, so a named descriptor must outlive every lookup that can return it. The URI lock
 * belongs to a single descriptor and does not cover the registry map. The globals in Resources are
 * the same objects that the table and the registry point to, for code that knows the type at build
 * time.
 */
#pragma once
// The Vedra resource types the system knows in advance: one descriptor per type with its name, its URI on the
// device (a default until the device's discovery tree names one) and whether documents of the type may be kept on
// disk. Every descriptor enters one process-wide registry keyed by its type name when it is constructed.
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

// Cache classes: static documents may be kept in the on-disk file cache, dynamic ones are read on every request.
constexpr DWORD kDynamicResource = 0;
// The two classes are 0 and 2, with 1 unused by the table: its 59 static and 117 dynamic rows add
// up to all 176. Compare with the constants by equality rather than treating the value as a flag.
constexpr DWORD kStaticResource = 2;

// The type name and cache class are fixed at construction, while the URI and the anonymous mark
// can change during the life of the process. The changeable parts are guarded in different ways:
// the mark is atomic, and the URI, being a pointer plus an ownership flag, needs a lock. WCHAR is
// a 16-bit char16_t here, so u"" literals can be passed directly.
class VedraResourceDescriptor {
 public:
  // Enters the descriptor into the registry unless the type name is null or empty; a name already there then
  // points to this descriptor.
  VedraResourceDescriptor(const WCHAR* typeName, const WCHAR* defaultUri, DWORD cacheClass);
  ~VedraResourceDescriptor();
  // A copy would share the URI buffer with its source, and both would regard it as theirs to free.
  // The registry and the table also store addresses, so a descriptor must stay where it was built;
  // deleting the copies rules out moves as well.
  VedraResourceDescriptor(const VedraResourceDescriptor&) = delete;
  VedraResourceDescriptor& operator=(const VedraResourceDescriptor&) = delete;

  // Needs no lock, since no method replaces the name after construction. The same holds for the
  // cache class.
  const WCHAR* TypeName() const noexcept { return m_pszTypeName; }
  DWORD CacheClass() const noexcept { return m_dwCacheClass; }
  // The current URI. It may be replaced by another thread at any time, so readers get a copy.
  std::u16string Uri() const;
  // False while the default URI is in force and true once a replacement has been stored. The
  // answer can be out of date as soon as it is returned, because another thread may replace the
  // URI.
  bool UriOwned() const;
  DWORD Anonymous() const noexcept { return m_dwAnonymous.load(); }
  // Marking is one-way: the value starts at 0, becomes 1 here, and no method sets it back.
  // Repeated calls change nothing further.
  void SetAnonymous() noexcept { m_dwAnonymous.store(1); }

  // Replaces the URI by a copy owned by the descriptor, freeing a previous copy (never the default). E_OUTOFMEMORY
  // leaves the descriptor as it was.
  HRESULT ReplaceUri(std::u16string_view uri);

 private:
  const WCHAR* m_pszTypeName;
  // Points either to the default given at construction or to a copy owned by the descriptor;
  // m_bUriOwned tells which. A replacement frees the owned copy, so this pointer must not be
  // handed out or read without the lock.
  const WCHAR* m_pszUri;
  DWORD m_dwCacheClass;
  // Must change together with m_pszUri. If it were true for a default, the next replacement would
  // free memory the descriptor does not own; if it were false for a copy, that copy would leak.
  bool m_bUriOwned = false;
  // Atomic so that it can be read and set without the URI lock; it has no relation to the URI that
  // would require both to change together.
  std::atomic<DWORD> m_dwAnonymous{0};
  // Mutable because the const readers Uri() and UriOwned() also have to lock it. Copying the
  // string has to happen while the lock is held, or a replacement could free the buffer halfway
  // through the copy.
  mutable std::mutex m_uriLock;
};

// Type names compare ordinally and case-sensitively.
using ResourceRegistry = std::map<std::u16string, VedraResourceDescriptor*>;

// The registry; built before the first descriptor and kept until the process ends.
const ResourceRegistry& GetResourceRegistry();

// The registry entry of a type, or GetResourceRegistry().end() when the type is unknown.
ResourceRegistry::const_iterator FindResourceDescriptor(const std::u16string& typeName);

// The descriptor of a type, or null.
VedraResourceDescriptor* FindResource(const std::u16string& typeName);

// Replaces the URI of a known type; an unknown type answers S_OK and changes nothing.
HRESULT SetResourceUri(const std::u16string& typeName, const std::u16string& uri);

// The descriptors of the table in table order.
constexpr size_t kResourceDescriptorCount = 176;
// Valid indexes run from 0 to kResourceDescriptorCount - 1, that is 175. The rows are const, so a
// caller that wants to change a URI goes through SetResourceUri or FindResource instead. Unlike
// the registry, which is sorted by type name, the table keeps a fixed order that the tests check
// at several rows.
const VedraResourceDescriptor* const* ResourceDescriptorTable();

namespace Resources {

// Row 0 of the table. The declarations run in step with the table at the rows the tests check, so
// a row can be found by counting from here. These are global objects with constructors, and C++
// does not fix the order of such constructors between source files: an initializer elsewhere
// cannot count on finding them registered yet.
extern VedraResourceDescriptor VedraDiscoveryTree;
extern VedraResourceDescriptor VedraConsumableConfigDyn;
extern VedraResourceDescriptor VedraEventCapabilities;
extern VedraResourceDescriptor VedraEventTable;
extern VedraResourceDescriptor VedraEventSubscriptionList;
extern VedraResourceDescriptor VedraProductConfigCap;
// The C++ name is not the registry key. This one is registered as
// "vedra:corvoVedraProductConfigDyn" with the default "/DevMgmt/ProductConfigDyn.xml", and lookups
// need the full string including its prefix.
extern VedraResourceDescriptor VedraProductConfigDyn;
extern VedraResourceDescriptor VedraProductLogsCap;
extern VedraResourceDescriptor VedraProductLogsDyn;
extern VedraResourceDescriptor VedraProductServiceCap;
extern VedraResourceDescriptor VedraProductServiceDyn;
extern VedraResourceDescriptor VedraProductStatusDyn;
extern VedraResourceDescriptor VedraProductUsageDyn;
extern VedraResourceDescriptor VedraShopForSupplies;
extern VedraResourceDescriptor VedraFaxActivityLogCap;
extern VedraResourceDescriptor VedraFaxActivityLogDyn;
extern VedraResourceDescriptor VedraFaxBlockListCap;
extern VedraResourceDescriptor VedraFaxBlockListDyn;
extern VedraResourceDescriptor VedraFaxConfigCap;
extern VedraResourceDescriptor VedraFaxConfigDyn;
extern VedraResourceDescriptor VedraDovecastCap;
extern VedraResourceDescriptor VedraDovecastDyn;
extern VedraResourceDescriptor VedraFaxPhoneBookCap;
extern VedraResourceDescriptor VedraFaxPhoneBookDyn;
extern VedraResourceDescriptor VedraFaxUploadCap;
extern VedraResourceDescriptor VedraFaxUploadDyn;
extern VedraResourceDescriptor ScanScanCaps;
extern VedraResourceDescriptor ScanScannerCapabilities;
extern VedraResourceDescriptor ScanScanSettings;
extern VedraResourceDescriptor ScanBufferInfo;
extern VedraResourceDescriptor ScanScanImageInfo;
extern VedraResourceDescriptor ScanScanJob;
extern VedraResourceDescriptor ScanScanStatus;
extern VedraResourceDescriptor ScanScannerStatus;
extern VedraResourceDescriptor WusWalkupScanDestinations;
extern VedraResourceDescriptor WusWalkupScanToCompCaps;
extern VedraResourceDescriptor WusWalkupScanToCompDestinations;
extern VedraResourceDescriptor WusWalkupScanToCompEvent;
// The registered type name is "wus:/SecureWalkupScantoCompDestinations " with a slash after the
// colon and a space at the end, and the default URI ends in a space too. Lookups are exact, so
// trimming the name makes the type unknown.
extern VedraResourceDescriptor WusSecureWalkupScantoCompDestinations;
extern VedraResourceDescriptor SusbResourceTypePredefinedJob;
extern VedraResourceDescriptor SusbResourceTypeSendUSBServiceCap;
extern VedraResourceDescriptor SusbResourceTypeSendUSBServiceDyn;
extern VedraResourceDescriptor FaxcfgdynSystemSettings;
// The capabilities and the current state of one feature are separate types with different
// prefixes: "ipcap:InternalPrintCap" is static, while "ipdyn:InternalPrintDyn" below is dynamic
// and read anew on each request.
extern VedraResourceDescriptor IpcapInternalPrintCap;
extern VedraResourceDescriptor IpdynInternalPrintDyn;
// Registered as "job:Jobs" with the default "/Jobs/JobList". It differs from JobJob, registered as
// "job:Job", by one letter, and that type has an empty default.
extern VedraResourceDescriptor JobJobs;
extern VedraResourceDescriptor CalCalibrationTypeCalibrationState;
extern VedraResourceDescriptor CalCalibrationTypeCalibrationSession;
extern VedraResourceDescriptor CalCalibrationTypeCapabilities;
extern VedraResourceDescriptor GcGen2CloudServiceResourceTypeIdentificationPostcard;
extern VedraResourceDescriptor GcGen2CloudServiceResourceTypeIdentificationAckPostcard;
extern VedraResourceDescriptor GcGen2CloudServiceResourceTypeClaimPostcard;
extern VedraResourceDescriptor ObOOBEResourceTypeStatus;
extern VedraResourceDescriptor ObOOBEResourceTypeDeviceInfo;
extern VedraResourceDescriptor ObOOBEResourceTypeOOBECap;
extern VedraResourceDescriptor ObOOBEResourceTypeConfig;
extern VedraResourceDescriptor AddrAddressBooksCap;
extern VedraResourceDescriptor AddrAddressBookEntriesCap;
extern VedraResourceDescriptor AddrAddressBookContactCap;
extern VedraResourceDescriptor AddrAddressBookGroupCap;
extern VedraResourceDescriptor AddrAddressBooks;
extern VedraResourceDescriptor AddrAddressBookEntries;
extern VedraResourceDescriptor AddrAddressBookGroup;
extern VedraResourceDescriptor AddrAddressBookContact;
// Row 64 of the table, following the 64 rows numbered 0 to 63.
extern VedraResourceDescriptor VedraConsumableConfigCap;
extern VedraResourceDescriptor VedraMediaCap;
extern VedraResourceDescriptor VedraMediaHandlingCap;
extern VedraResourceDescriptor VedraPrintConfigCap;
extern VedraResourceDescriptor VedraProductStatusCap;
extern VedraResourceDescriptor VedraProductUsageCap;
extern VedraResourceDescriptor VedraJobMgmtCap;
extern VedraResourceDescriptor VedraSecurityCap;
extern VedraResourceDescriptor VedraNetAppsCap;
extern VedraResourceDescriptor VedraMassStorageConfigCap;
extern VedraResourceDescriptor VedraCopyConfigCap;
extern VedraResourceDescriptor VedraScanConfigCap;
extern VedraResourceDescriptor VedraScanToDestinationsCap;
extern VedraResourceDescriptor VedraFaxTestCap;
extern VedraResourceDescriptor VedraFaxReceiveListCap;
extern VedraResourceDescriptor MediaAccessories;
extern VedraResourceDescriptor MediaTypes;
extern VedraResourceDescriptor VedraScanJobIfc;
extern VedraResourceDescriptor VedraSendUSBServiceManifest;
extern VedraResourceDescriptor VedraJobsIfc;
extern VedraResourceDescriptor VedraPrintIfc;
extern VedraResourceDescriptor VedraNetworkMgmtIfc;
extern VedraResourceDescriptor VedraBluetoothMgmtIfc;
extern VedraResourceDescriptor VedraInternalPrintIfc;
extern VedraResourceDescriptor VedraIoMgmt;
extern VedraResourceDescriptor VedraCorvoPostlineManifest;
// Registered as "corvoWebFirmwareUpdateManifest", with no prefix before a colon and a small first
// letter. Code that splits type names at a colon has to cope with names like this and
// "MediaTypes".
extern VedraResourceDescriptor CorvoWebFirmwareUpdateManifest;
extern VedraResourceDescriptor CorvoFirmwareUpdateManifest;
extern VedraResourceDescriptor VedraFirmwareUpdateManifest;
extern VedraResourceDescriptor VedraNetAppsSecureManifest;
extern VedraResourceDescriptor VedraColorAccessControlManifest;
extern VedraResourceDescriptor VedraGenTwoCloudServiceManifest;
extern VedraResourceDescriptor VedraCorvoOOBEManifest;
extern VedraResourceDescriptor VedraCorvoVyxCalibrationManifest;
extern VedraResourceDescriptor PstPostlineResourceTypePostlineConfigCap;
extern VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateCap;
extern VedraResourceDescriptor VedraConsumableSubscriptionManifest;
extern VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionCap;
extern VedraResourceDescriptor VedraDiskDriveManifest;
extern VedraResourceDescriptor RddDiskDriveResourceTypeDiskDriveCap;
extern VedraResourceDescriptor NasdynNetAppsSecureResourceTypeNetAppsSecureCap;
// Row 105, registered as "caccap:ColorAccessControlResourceType/ColorAccessControlCap"; the colon
// and the slash of the key are missing from the C++ name.
extern VedraResourceDescriptor CaccapColorAccessControlResourceTypeColorAccessControlCap;
extern VedraResourceDescriptor VedraMediaDyn;
extern VedraResourceDescriptor VedraMediaHandlingDyn;
extern VedraResourceDescriptor VedraPrintConfigDyn;
extern VedraResourceDescriptor VedraSecurityDyn;
extern VedraResourceDescriptor VedraNetAppsDyn;
extern VedraResourceDescriptor VedraMassStorageConfigDyn;
extern VedraResourceDescriptor VedraCopyConfigDyn;
extern VedraResourceDescriptor VedraScanConfigDyn;
extern VedraResourceDescriptor VedraScanToDestinationsDyn;
extern VedraResourceDescriptor VedraFaxTestDyn;
extern VedraResourceDescriptor VedraFaxReceiveListDyn;
// Dynamic, although CorvoWebFirmwareUpdateManifest is static. The ending of a name therefore does
// not decide the cache class; ask CacheClass().
extern VedraResourceDescriptor VedraDovecastManifest;
extern VedraResourceDescriptor VedraCallerIdList;
extern VedraResourceDescriptor VedraJobEvent;
extern VedraResourceDescriptor WusWalkupScanDestination;
extern VedraResourceDescriptor WusWalkupScanToCompDestination;
extern VedraResourceDescriptor VedraFolderServiceDyn;
// A type of its own beside VedraFolderServiceDyn: the 176 rows have 176 distinct type names.
// Replacing the URI of one leaves the URI of the other as it was.
extern VedraResourceDescriptor FoldercapFolderResourceTypeFolderServiceDyn;
extern VedraResourceDescriptor VedraFolderServiceCap;
extern VedraResourceDescriptor FoldercapFolderResourceTypeFolderServiceCap;
extern VedraResourceDescriptor FoldercapFolderResourceTypePredefinedJobs;
extern VedraResourceDescriptor DscapDigitalSendResourceTypeFolderServiceTest;
extern VedraResourceDescriptor DscapDigitalSendResourceTypeFolderServiceTestResult;
extern VedraResourceDescriptor VedraSendFolderDestinations;
extern VedraResourceDescriptor VedraCorvoFolderServiceManifest;
extern VedraResourceDescriptor VedraFolderServiceManifest;
extern VedraResourceDescriptor VedraDeviceFaxArchiveCap;
extern VedraResourceDescriptor VedraDeviceFaxArchiveCap2;
extern VedraResourceDescriptor VedraDeviceFaxArchiveDyn;
extern VedraResourceDescriptor VedraDeviceFaxArchiveDyn2;
extern VedraResourceDescriptor VedraCorvoEmailManifest;
extern VedraResourceDescriptor VedraEmailServiceManifest;
extern VedraResourceDescriptor EmailcapScanToEmailDyn;
extern VedraResourceDescriptor EmailcapEmailResourceTypeScanToEmailDyn;
extern VedraResourceDescriptor EmailcapEmailAccountsCap;
extern VedraResourceDescriptor EmailcapEmailResourceTypeEmailAccountsCap;
extern VedraResourceDescriptor EmailcapEmailAccounts;
extern VedraResourceDescriptor EmailcapEmailResourceTypeEmailAccounts;
extern VedraResourceDescriptor DscapDigitalSendResourceTypeEmailAccountTest;
extern VedraResourceDescriptor DscapDigitalSendResourceTypeEmailAccountTestResult;
// Has an empty default URI, so there is no address to request until one is supplied.
// CXmlDocumentSender::SendDocument answers an empty URI with E_INVALIDARG, which makes the empty
// case worth checking first.
extern VedraResourceDescriptor JobJob;
extern VedraResourceDescriptor CalCalibrationTypeManualSupportedPatterns;
extern VedraResourceDescriptor CalCalibrationTypeManualSelectedPatterns;
extern VedraResourceDescriptor IoIoMgmtResourceTypeActiveProfile;
extern VedraResourceDescriptor IoIoMgmtResourceTypeAdapters;
extern VedraResourceDescriptor IoIoMgmtResourceTypeEthernetAdapter;
extern VedraResourceDescriptor IoIoMgmtResourceTypeWifiAdapter;
extern VedraResourceDescriptor IoIoMgmtResourceTypeProtocols;
extern VedraResourceDescriptor IoIoMgmtResourceTypeProfiles;
extern VedraResourceDescriptor IoIoMgmtResourceTypeProfile;
extern VedraResourceDescriptor IoIoMgmtResourceTypeWifiNetworks;
extern VedraResourceDescriptor IoIoMgmtResourceTypeAccessPointAdapter;
extern VedraResourceDescriptor IoIoMgmtResourceTypeVsaCodes;
extern VedraResourceDescriptor PstPostlineResourceTypePostlineConfigDyn;
extern VedraResourceDescriptor PstPostlineResourceTypeUsageDataCollectionSetting;
extern VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateState;
extern VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateAction;
extern VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateSession;
extern VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdate;
extern VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateDyn;
extern VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateState;
extern VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateAction;
extern VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateConfig;
extern VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionInfo;
extern VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionConfig;
extern VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionUnsecureConfig;
extern VedraResourceDescriptor RddDiskDriveResourceTypeDiskClaimState;
extern VedraResourceDescriptor NasdynNetAppsSecureResourceTypeNetAppsSecureDyn;
extern VedraResourceDescriptor VedraAddressBookManifest;
// Row 175, the last one. A further descriptor in the table needs a higher
// kResourceDescriptorCount, and the totals and row numbers in the table test move with it.
extern VedraResourceDescriptor AddrAddressBookGroups;

}  // namespace Resources
}  // namespace ZuDeviceModel
