/*
 * Keeps one descriptor for each device resource the program knows: a type name, the URI where the
 * resource is found, and a class that marks it static or dynamic. Constructing a descriptor enters
 * it in a map keyed by type name, so the definitions below fill that map during static
 * initialisation and lookups need no setup call. Lookups go from type name to descriptor, and a
 * caller may then replace the URI at run time, which is why the URI has a lock and an ownership
 * flag. A separate array lists the same descriptors in a fixed order, for callers that go by index
 * instead of by name.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"

#include <cstring>
#include <new>

namespace ZuDeviceModel {

namespace {

// Constructed on first use, so that it exists before the first descriptor of any translation unit registers, and
// destroyed after all of them.
ResourceRegistry& Registry() {
  // The language makes the initialisation of a local static happen once even if threads race for
  // it, but that covers only the construction of the map. Reads and writes of the map take no lock
  // here. The descriptor constructor is the only writer in this code, so constructing a descriptor
  // while another thread looks one up would be a data race.
  static ResourceRegistry registry;
  return registry;
}

}  // namespace

// Stores both pointers as they are, without copying the text, so the arguments must stay valid as
// long as the descriptor uses them; the string literals in the rows below do. A null defaultUri
// becomes a literal, because Uri() builds a std::u16string from the pointer and must not be handed
// null. The literals and that conversion also mean that WCHAR has to be char16_t here.
VedraResourceDescriptor::VedraResourceDescriptor(const WCHAR* typeName, const WCHAR* defaultUri, DWORD cacheClass)
    : m_pszTypeName(typeName), m_pszUri(defaultUri ? defaultUri : u""), m_dwCacheClass(cacheClass) {
  // The null test must come first, since the second test reads the first character and the map key
  // is built from the pointer. A descriptor without a type name still works as an object, but no
  // lookup by name leads to it. Assigning through operator[] means that a second descriptor with
  // the same name takes over the entry from the first. The map holds a bare pointer, so a
  // registered descriptor has to outlive the lookups of its name.
  if (typeName && *typeName) Registry()[typeName] = this;
}

VedraResourceDescriptor::~VedraResourceDescriptor() {
  // Only text that ReplaceUri allocated may be freed. A descriptor that still has its default URI
  // points at memory it did not allocate, usually a literal, and delete[] on that would be
  // undefined behaviour. No lock is taken, so no other thread may still be using the descriptor
  // when it is destroyed.
  if (m_bUriOwned) delete[] m_pszUri;
}

// Returns a copy of the text instead of the stored pointer. A caller that held the pointer could
// see it freed by a ReplaceUri on another thread, whereas the copy stays valid whatever happens to
// the descriptor later.
std::u16string VedraResourceDescriptor::Uri() const {
  std::lock_guard<std::mutex> lock(m_uriLock);
  // The returned string is built from the pointer before the lock guard is destroyed, so the
  // characters are read while ReplaceUri is kept from swapping them out. The text is read up to
  // its first null character.
  return m_pszUri;
}

// Tells whether the URI was replaced since construction. It turns true on the first successful
// ReplaceUri and stays true, because nothing here restores the default; replacing a URI with
// identical text counts as well. The answer is a snapshot: another thread may replace the URI
// right after the lock is released.
bool VedraResourceDescriptor::UriOwned() const {
  std::lock_guard<std::mutex> lock(m_uriLock);
  return m_bUriOwned;
}

// Installs a private copy of the given text as the new URI. The work runs in three stages: build
// the copy without the lock, swap pointer and flag under the lock, then free the old text without
// the lock. Readers are therefore held up only for a few assignments, not for an allocation. If
// the allocation fails, the old URI stays in place, since no member has been touched by then.
HRESULT VedraResourceDescriptor::ReplaceUri(std::u16string_view uri) {
  // The extra element is for the terminator, which a string_view does not promise to have. For
  // u"/Jobs" the size is 5, so 6 elements are allocated. The nothrow form gives null on failure,
  // which the next line turns into an HRESULT instead of letting an exception out.
  WCHAR* copy = new (std::nothrow) WCHAR[uri.size() + 1];
  if (!copy) return E_OUTOFMEMORY;
  // memcpy counts bytes while size() counts characters, hence the factor: the 5 characters of
  // u"/Jobs" are 10 bytes. The terminator then goes to index 5, the last element allocated. A null
  // character inside the view would be copied too, but Uri() would stop at it.
  std::memcpy(copy, uri.data(), uri.size() * sizeof(WCHAR));
  copy[uri.size()] = 0;
  const WCHAR* previous;
  bool owned;
  {
    // Pointer and flag have to change together under one lock. If a second ReplaceUri could slip
    // in between, it might see a new pointer with the old flag and then leak a heap copy or free a
    // literal. With the lock, each caller takes out exactly the text that was installed before its
    // own, so two concurrent replacements free different buffers.
    std::lock_guard<std::mutex> lock(m_uriLock);
    previous = m_pszUri;
    owned = m_bUriOwned;
    m_pszUri = copy;
    m_bUriOwned = true;
  }
  // Freeing after the lock is released is sound because the swap has already removed the old
  // pointer from the descriptor, and Uri() finishes its copy before it lets go of the lock. On the
  // first replacement owned is false and the default text is left alone; from the second one on,
  // the previous heap copy is freed.
  if (owned) delete[] previous;
  return S_OK;
}

// Gives read access to the whole map, for instance to walk it or to get the end() that a failed
// FindResourceDescriptor is compared with. The const applies to the map, so callers cannot add or
// remove entries, but the descriptors it points to are not const and their URIs can still be
// replaced.
const ResourceRegistry& GetResourceRegistry() {
  return Registry();
}

// Returns the position in the map, so a caller gets the stored name along with the descriptor. For
// an unknown name the result is the map's end, which must be tested against
// GetResourceRegistry().end() before it is dereferenced.
ResourceRegistry::const_iterator FindResourceDescriptor(const std::u16string& typeName) {
  return Registry().find(typeName);
}

VedraResourceDescriptor* FindResource(const std::u16string& typeName) {
  // Uses find and not operator[], because operator[] would insert an entry with a null descriptor
  // for every unknown name that is asked for. That would both change the map during a plain lookup
  // and leave null values for anyone who walks it.
  auto it = Registry().find(typeName);
  return it == Registry().end() ? nullptr : it->second;
}

// Sets the URI of a resource by name and treats a name without a descriptor as nothing to do, not
// as an error. For example, u"job:Job" is found below, so u"/Jobs/7" is copied in and Uri()
// returns it from then on; an unregistered name changes nothing and also yields S_OK. Success
// therefore does not prove that a URI was stored. The only failure is E_OUTOFMEMORY from
// ReplaceUri. A caller that must tell the cases apart has to call FindResource first.
HRESULT SetResourceUri(const std::u16string& typeName, const std::u16string& uri) {
  VedraResourceDescriptor* descriptor = FindResource(typeName);
  return descriptor ? descriptor->ReplaceUri(uri) : S_OK;
}

namespace Resources {

// The table, in its fixed order: rows with a default URI, then static and dynamic rows without one.
VedraResourceDescriptor VedraDiscoveryTree(u"vedra:corvoVedraDiscoveryTree", u"/DevMgmt/DiscoveryTree.xml",
                                           kStaticResource);
// The descriptors in this namespace are not const, because SetResourceUri changes them through the
// pointers in the map. They are constructed in the order they are written, each one registering
// itself under the full string given as its first argument, prefix included. Code that runs during
// static initialisation in another translation unit may run before these constructors and would
// then find the map without these names.
VedraResourceDescriptor VedraConsumableConfigDyn(u"vedra:corvoVedraConsumableConfigDyn",
                                                 u"/DevMgmt/ConsumableConfigDyn.xml", kDynamicResource);
VedraResourceDescriptor VedraEventCapabilities(u"vedra:corvoVedraEventCapabilities", u"/EventMgmt/EventCapabilities",
                                               kStaticResource);
VedraResourceDescriptor VedraEventTable(u"vedra:corvoVedraEventTable", u"/EventMgmt/EventTable", kDynamicResource);
VedraResourceDescriptor VedraEventSubscriptionList(u"vedra:corvoVedraEventSubscriptionList",
                                                   u"/EventMgmt/EventSubscriptionList", kDynamicResource);
VedraResourceDescriptor VedraProductConfigCap(u"vedra:corvoVedraProductConfigCap", u"/DevMgmt/ProductConfigCap.xml",
                                              kStaticResource);
VedraResourceDescriptor VedraProductConfigDyn(u"vedra:corvoVedraProductConfigDyn", u"/DevMgmt/ProductConfigDyn.xml",
                                              kDynamicResource);
VedraResourceDescriptor VedraProductLogsCap(u"vedra:corvoVedraProductLogsCap", u"/DevMgmt/ProductLogsCap.xml",
                                            kStaticResource);
VedraResourceDescriptor VedraProductLogsDyn(u"vedra:corvoVedraProductLogsDyn", u"/DevMgmt/ProductLogsDyn.xml",
                                            kDynamicResource);
// The cache class is stated row by row and cannot be read off the name. This row is dynamic, while
// VedraProductConfigCap and VedraProductLogsCap just above are static; the addr: rows ending in
// Cap are dynamic too. When adding or copying a row, choose the class deliberately instead of
// following the suffix.
VedraResourceDescriptor VedraProductServiceCap(u"vedra:corvoVedraProductServiceCap",
                                               u"/DevMgmt/ProductServiceCap.xml", kDynamicResource);
VedraResourceDescriptor VedraProductServiceDyn(u"vedra:corvoVedraProductServiceDyn",
                                               u"/DevMgmt/ProductServiceDyn.xml", kDynamicResource);
VedraResourceDescriptor VedraProductStatusDyn(u"vedra:corvoVedraProductStatusDyn", u"/DevMgmt/ProductStatusDyn.xml",
                                              kDynamicResource);
VedraResourceDescriptor VedraProductUsageDyn(u"vedra:corvoVedraProductUsageDyn", u"/DevMgmt/ProductUsageDyn.xml",
                                             kDynamicResource);
VedraResourceDescriptor VedraShopForSupplies(u"vedra:corvoVedraShopForSupplies", u"/DevMgmt/ShopForSupplies.xml",
                                             kDynamicResource);
VedraResourceDescriptor VedraFaxActivityLogCap(u"vedra:corvoVedraFaxActivityLogCap",
                                               u"/DevMgmt/FaxActivityLogCap.xml", kStaticResource);
VedraResourceDescriptor VedraFaxActivityLogDyn(u"vedra:corvoVedraFaxActivityLogDyn",
                                               u"/DevMgmt/FaxActivityLogDyn.xml", kDynamicResource);
VedraResourceDescriptor VedraFaxBlockListCap(u"vedra:corvoVedraFaxBlockListCap", u"/DevMgmt/FaxBlockListCap.xml",
                                             kStaticResource);
VedraResourceDescriptor VedraFaxBlockListDyn(u"vedra:corvoVedraFaxBlockListDyn", u"/DevMgmt/FaxBlockListDyn.xml",
                                             kDynamicResource);
VedraResourceDescriptor VedraFaxConfigCap(u"vedra:corvoVedraFaxConfigCap", u"/DevMgmt/FaxConfigCap.xml",
                                          kStaticResource);
VedraResourceDescriptor VedraFaxConfigDyn(u"vedra:corvoVedraFaxConfigDyn", u"/DevMgmt/FaxConfigDyn.xml",
                                          kDynamicResource);
VedraResourceDescriptor VedraDovecastCap(u"vedra:corvoVedraDovecastCap", u"/DevMgmt/DovecastCap.xml",
                                         kStaticResource);
VedraResourceDescriptor VedraDovecastDyn(u"vedra:corvoVedraDovecastDyn", u"/DevMgmt/DovecastDyn.xml",
                                         kDynamicResource);
VedraResourceDescriptor VedraFaxPhoneBookCap(u"vedra:corvoVedraFaxPhoneBookCap", u"/DevMgmt/FaxPhoneBookCap.xml",
                                             kStaticResource);
VedraResourceDescriptor VedraFaxPhoneBookDyn(u"vedra:corvoVedraFaxPhoneBookDyn", u"/DevMgmt/FaxPhoneBookDyn.xml",
                                             kDynamicResource);
VedraResourceDescriptor VedraFaxUploadCap(u"vedra:corvoVedraFaxUploadCap", u"/DevMgmt/FaxUploadCap.xml",
                                          kStaticResource);
VedraResourceDescriptor VedraFaxUploadDyn(u"vedra:corvoVedraFaxUploadDyn", u"/DevMgmt/FaxUploadDyn.xml",
                                          kDynamicResource);
VedraResourceDescriptor ScanScanCaps(u"scan:ScanCaps", u"/Scan/ScanCaps.xml", kStaticResource);
VedraResourceDescriptor ScanScannerCapabilities(u"scan:ScannerCapabilities", u"/eSCL/ScannerCapabilities",
                                                kStaticResource);
VedraResourceDescriptor ScanScanSettings(u"scan:ScanSettings", u"/Scan/ScanSettings.xml", kDynamicResource);
VedraResourceDescriptor ScanBufferInfo(u"scan:BufferInfo", u"/Scan/BufferInfo", kDynamicResource);
VedraResourceDescriptor ScanScanImageInfo(u"scan:ScanImageInfo", u"/ScanImageInfo", kDynamicResource);
VedraResourceDescriptor ScanScanJob(u"scan:ScanJob", u"/Scan/ScanJob.xml", kDynamicResource);
VedraResourceDescriptor ScanScanStatus(u"scan:ScanStatus", u"/Scan/Status", kDynamicResource);
// The scan: names lead to two families of paths, /Scan and /eSCL. The two status rows look alike
// but are separate resources: scan:ScanStatus starts at /Scan/Status and this one at
// /eSCL/ScannerStatus. The capabilities are split the same way between scan:ScanCaps and
// scan:ScannerCapabilities.
VedraResourceDescriptor ScanScannerStatus(u"scan:ScannerStatus", u"/eSCL/ScannerStatus", kDynamicResource);
VedraResourceDescriptor WusWalkupScanDestinations(u"wus:WalkupScanDestinations",
                                                  u"/WalkupScan/WalkupScanDestinations", kDynamicResource);
VedraResourceDescriptor WusWalkupScanToCompCaps(u"wus:WalkupScanToCompCaps",
                                                u"/WalkupScanToComp/WalkupScanToCompCaps", kStaticResource);
VedraResourceDescriptor WusWalkupScanToCompDestinations(u"wus:WalkupScanToCompDestinations",
                                                        u"/WalkupScanToComp/WalkupScanToCompDestinations",
                                                        kDynamicResource);
VedraResourceDescriptor WusWalkupScanToCompEvent(u"wus:WalkupScanToCompEvent",
                                                 u"/WalkupScanToComp/WalkupScanToCompEvent", kDynamicResource);
VedraResourceDescriptor WusSecureWalkupScantoCompDestinations(
    u"wus:/SecureWalkupScantoCompDestinations ", u"/WalkupScanToComp/SecureWalkupScantoCompDestinations ",
    kDynamicResource);
VedraResourceDescriptor SusbResourceTypePredefinedJob(u"susb:ResourceType/PredefinedJob",
                                                      u"/DevMgmt/SendUSB/PredefinedJob", kStaticResource);
VedraResourceDescriptor SusbResourceTypeSendUSBServiceCap(u"susb:ResourceType/SendUSBServiceCap",
                                                          u"/DevMgmt/SendUSB/SendUSBServiceCap.xml", kStaticResource);
VedraResourceDescriptor SusbResourceTypeSendUSBServiceDyn(u"susb:ResourceType/SendUSBServiceDyn",
                                                          u"/DevMgmt/SendUSB/SendUSBServiceDyn.xml",
                                                          kDynamicResource);
VedraResourceDescriptor FaxcfgdynSystemSettings(u"faxcfgdyn:SystemSettings", u"/Fax/SystemSettings.xml",
                                                kDynamicResource);
VedraResourceDescriptor IpcapInternalPrintCap(u"ipcap:InternalPrintCap", u"/DevMgmt/InternalPrintCap.xml",
                                              kStaticResource);
VedraResourceDescriptor IpdynInternalPrintDyn(u"ipdyn:InternalPrintDyn", u"/DevMgmt/InternalPrintDyn.xml",
                                              kDynamicResource);
// The plural name is the list and has a default path. The singular job:Job is a descriptor of its
// own among the rows without a default URI, so finding one says nothing about the other.
VedraResourceDescriptor JobJobs(u"job:Jobs", u"/Jobs/JobList", kDynamicResource);
VedraResourceDescriptor CalCalibrationTypeCalibrationState(u"cal:CalibrationType/CalibrationState",
                                                           u"/Calibration/State", kDynamicResource);
VedraResourceDescriptor CalCalibrationTypeCalibrationSession(u"cal:CalibrationType/CalibrationSession",
                                                             u"/Calibration/Session", kDynamicResource);
VedraResourceDescriptor CalCalibrationTypeCapabilities(u"cal:CalibrationType/Capabilities",
                                                       u"/Calibration/Capabilities", kDynamicResource);
VedraResourceDescriptor GcGen2CloudServiceResourceTypeIdentificationPostcard(
    u"gc:Gen2CloudServiceResourceType/identificationPostcard", u"/Gen2CloudService/Identification/Postcard",
    kStaticResource);
VedraResourceDescriptor GcGen2CloudServiceResourceTypeIdentificationAckPostcard(
    u"gc:Gen2CloudServiceResourceType/identificationAckPostcard", u"/Gen2CloudService/Identification/Ack/Postcard",
    kDynamicResource);
VedraResourceDescriptor GcGen2CloudServiceResourceTypeClaimPostcard(u"gc:Gen2CloudServiceResourceType/claimPostcard",
                                                                    u"/Gen2CloudService/Claim/Postcard",
                                                                    kDynamicResource);
VedraResourceDescriptor ObOOBEResourceTypeStatus(u"ob:OOBEResourceType/Status", u"/OOBE/Status", kDynamicResource);
VedraResourceDescriptor ObOOBEResourceTypeDeviceInfo(u"ob:OOBEResourceType/DeviceInfo", u"/OOBE/DeviceInfo",
                                                     kDynamicResource);
VedraResourceDescriptor ObOOBEResourceTypeOOBECap(u"ob:OOBEResourceType/OOBECap", u"/OOBE/OOBECap", kDynamicResource);
VedraResourceDescriptor ObOOBEResourceTypeConfig(u"ob:OOBEResourceType/Config", u"/OOBE/Config", kDynamicResource);
VedraResourceDescriptor AddrAddressBooksCap(u"addr:AddressBooksCap", u"/AddressBook/AddressBooksCap.xml",
                                            kDynamicResource);
VedraResourceDescriptor AddrAddressBookEntriesCap(u"addr:AddressBookEntriesCap",
                                                  u"/AddressBook/AddressBookEntriesCap.xml", kDynamicResource);
VedraResourceDescriptor AddrAddressBookContactCap(u"addr:AddressBookContactCap",
                                                  u"/AddressBook/AddressBookContactCap.xml", kDynamicResource);
VedraResourceDescriptor AddrAddressBookGroupCap(u"addr:AddressBookGroupCap", u"/AddressBook/AddressBookGroupCap.xml",
                                                kDynamicResource);
VedraResourceDescriptor AddrAddressBooks(u"addr:AddressBooks", u"/AddressBook/AddressBooks", kDynamicResource);
// Starts with the same default URI as addr:AddressBooks above, so a URI does not identify a single
// descriptor. Code that searches by path must expect more than one match. The two rows share only
// the starting text: replacing the URI of one leaves the other as it was.
VedraResourceDescriptor AddrAddressBookEntries(u"addr:AddressBookEntries", u"/AddressBook/AddressBooks",
                                               kDynamicResource);
VedraResourceDescriptor AddrAddressBookGroup(u"addr:AddressBookGroup", u"/AddressBook/Groups", kDynamicResource);
VedraResourceDescriptor AddrAddressBookContact(u"addr:AddressBookContact", u"/AddressBook/Contacts",
                                               kDynamicResource);
// From here on the rows have no default path, so a usable one has to come from ReplaceUri or
// SetResourceUri at run time. Until that happens UriOwned() is the way to tell that nothing has
// been supplied yet. The static rows come first, up to the caccap: row, and the dynamic ones
// follow.
VedraResourceDescriptor VedraConsumableConfigCap(u"vedra:corvoVedraConsumableConfigCap", u"", kStaticResource);
VedraResourceDescriptor VedraMediaCap(u"vedra:corvoVedraMediaCap", u"", kStaticResource);
VedraResourceDescriptor VedraMediaHandlingCap(u"vedra:corvoVedraMediaHandlingCap", u"", kStaticResource);
VedraResourceDescriptor VedraPrintConfigCap(u"vedra:corvoVedraPrintConfigCap", u"", kStaticResource);
VedraResourceDescriptor VedraProductStatusCap(u"vedra:corvoVedraProductStatusCap", u"", kStaticResource);
VedraResourceDescriptor VedraProductUsageCap(u"vedra:corvoVedraProductUsageCap", u"", kStaticResource);
VedraResourceDescriptor VedraJobMgmtCap(u"vedra:corvoVedraJobMgmtCap", u"", kStaticResource);
VedraResourceDescriptor VedraSecurityCap(u"vedra:corvoVedraSecurityCap", u"", kStaticResource);
VedraResourceDescriptor VedraNetAppsCap(u"vedra:corvoVedraNetAppsCap", u"", kStaticResource);
VedraResourceDescriptor VedraMassStorageConfigCap(u"vedra:corvoVedraMassStorageConfigCap", u"", kStaticResource);
VedraResourceDescriptor VedraCopyConfigCap(u"vedra:corvoVedraCopyConfigCap", u"", kStaticResource);
VedraResourceDescriptor VedraScanConfigCap(u"vedra:corvoVedraScanConfigCap", u"", kStaticResource);
VedraResourceDescriptor VedraScanToDestinationsCap(u"vedra:corvoVedraScanToDestinationsCap", u"", kStaticResource);
VedraResourceDescriptor VedraFaxTestCap(u"vedra:corvoVedraFaxTestCap", u"", kStaticResource);
VedraResourceDescriptor VedraFaxReceiveListCap(u"vedra:corvoVedraFaxReceiveListCap", u"", kStaticResource);
// Not every type name has a prefix. This row, MediaTypes and the two corvo firmware manifests
// below are registered without one, so a lookup must pass the bare name and must not assume that a
// colon is present.
VedraResourceDescriptor MediaAccessories(u"MediaAccessories", u"", kStaticResource);
VedraResourceDescriptor MediaTypes(u"MediaTypes", u"", kStaticResource);
VedraResourceDescriptor VedraScanJobIfc(u"vedra:corvoVedraScanJobIfc", u"", kStaticResource);
VedraResourceDescriptor VedraSendUSBServiceManifest(u"vedra:corvoVedraSendUSBServiceManifest", u"", kStaticResource);
VedraResourceDescriptor VedraJobsIfc(u"vedra:corvoVedraJobsIfc", u"", kStaticResource);
VedraResourceDescriptor VedraPrintIfc(u"vedra:corvoVedraPrintIfc", u"", kStaticResource);
VedraResourceDescriptor VedraNetworkMgmtIfc(u"vedra:corvoVedraNetworkMgmtIfc", u"", kStaticResource);
VedraResourceDescriptor VedraBluetoothMgmtIfc(u"vedra:corvoVedraBluetoothMgmtIfc", u"", kStaticResource);
VedraResourceDescriptor VedraInternalPrintIfc(u"vedra:corvoVedraInternalPrintIfc", u"", kStaticResource);
VedraResourceDescriptor VedraIoMgmt(u"vedra:corvoVedraIoMgmt", u"", kStaticResource);
// The variable names follow the strings closely enough to keep similar rows apart. A string that
// begins vedra:corvoVedra gives a variable beginning with Vedra, while one with only vedra:corvo
// gives VedraCorvo. Thus vedra:corvoFolderServiceManifest is VedraCorvoFolderServiceManifest and
// vedra:corvoVedraFolderServiceManifest is VedraFolderServiceManifest, two rows that would
// otherwise collide.
VedraResourceDescriptor VedraCorvoPostlineManifest(u"vedra:corvoPostlineManifest", u"", kStaticResource);
VedraResourceDescriptor CorvoWebFirmwareUpdateManifest(u"corvoWebFirmwareUpdateManifest", u"", kStaticResource);
VedraResourceDescriptor CorvoFirmwareUpdateManifest(u"corvoFirmwareUpdateManifest", u"", kStaticResource);
VedraResourceDescriptor VedraFirmwareUpdateManifest(u"vedra:corvoVedraFirmwareUpdateManifest", u"", kStaticResource);
VedraResourceDescriptor VedraNetAppsSecureManifest(u"vedra:corvoVedraNetAppsSecureManifest", u"", kStaticResource);
VedraResourceDescriptor VedraColorAccessControlManifest(u"vedra:corvoVedraColorAccessControlManifest", u"",
                                                        kStaticResource);
VedraResourceDescriptor VedraGenTwoCloudServiceManifest(u"vedra:corvoVedraGenTwoCloudServiceManifest", u"",
                                                        kStaticResource);
VedraResourceDescriptor VedraCorvoOOBEManifest(u"vedra:corvoOOBEManifest", u"", kStaticResource);
VedraResourceDescriptor VedraCorvoVyxCalibrationManifest(u"vedra:corvoVyxCalibrationManifest", u"", kStaticResource);
VedraResourceDescriptor PstPostlineResourceTypePostlineConfigCap(u"pst:PostlineResourceType/PostlineConfigCap", u"",
                                                                 kStaticResource);
VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateCap(
    u"fwu:WebFirmwareUpdateElementType/WebFirmwareUpdateCap", u"", kStaticResource);
VedraResourceDescriptor VedraConsumableSubscriptionManifest(u"vedra:corvoVedraConsumableSubscriptionManifest", u"",
                                                            kStaticResource);
VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionCap(
    u"cs:ConsumableSubscriptionResourceType/ConsumableSubscriptionCap", u"", kStaticResource);
VedraResourceDescriptor VedraDiskDriveManifest(u"vedra:corvoVedraDiskDriveManifest", u"", kStaticResource);
VedraResourceDescriptor RddDiskDriveResourceTypeDiskDriveCap(u"rdd:DiskDriveResourceType/DiskDriveCap", u"",
                                                             kStaticResource);
VedraResourceDescriptor NasdynNetAppsSecureResourceTypeNetAppsSecureCap(
    u"nasdyn:NetAppsSecureResourceType/NetAppsSecureCap", u"", kStaticResource);
VedraResourceDescriptor CaccapColorAccessControlResourceTypeColorAccessControlCap(
    u"caccap:ColorAccessControlResourceType/ColorAccessControlCap", u"", kStaticResource);
VedraResourceDescriptor VedraMediaDyn(u"vedra:corvoVedraMediaDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraMediaHandlingDyn(u"vedra:corvoVedraMediaHandlingDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraPrintConfigDyn(u"vedra:corvoVedraPrintConfigDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraSecurityDyn(u"vedra:corvoVedraSecurityDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraNetAppsDyn(u"vedra:corvoVedraNetAppsDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraMassStorageConfigDyn(u"vedra:corvoVedraMassStorageConfigDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraCopyConfigDyn(u"vedra:corvoVedraCopyConfigDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraScanConfigDyn(u"vedra:corvoVedraScanConfigDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraScanToDestinationsDyn(u"vedra:corvoVedraScanToDestinationsDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraFaxTestDyn(u"vedra:corvoVedraFaxTestDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraFaxReceiveListDyn(u"vedra:corvoVedraFaxReceiveListDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraDovecastManifest(u"vedra:corvoVedraDovecastManifest", u"", kDynamicResource);
VedraResourceDescriptor VedraCallerIdList(u"vedra:corvoVedraCallerIdList", u"", kDynamicResource);
VedraResourceDescriptor VedraJobEvent(u"vedra:corvoVedraJobEvent", u"", kDynamicResource);
VedraResourceDescriptor WusWalkupScanDestination(u"wus:WalkupScanDestination", u"", kDynamicResource);
VedraResourceDescriptor WusWalkupScanToCompDestination(u"wus:WalkupScanToCompDestination", u"", kDynamicResource);
VedraResourceDescriptor VedraFolderServiceDyn(u"vedra:corvoVedraFolderServiceDyn", u"", kDynamicResource);
// Has the same ending as the vedra: row before it but a different type name, hence its own
// descriptor and its own URI. A path set under one name is not seen under the other, so code that
// accepts either spelling has to look up both. The FolderServiceCap rows below are paired in the
// same way.
VedraResourceDescriptor FoldercapFolderResourceTypeFolderServiceDyn(u"foldercap:FolderResourceType/FolderServiceDyn",
                                                                    u"", kDynamicResource);
VedraResourceDescriptor VedraFolderServiceCap(u"vedra:corvoVedraFolderServiceCap", u"", kDynamicResource);
VedraResourceDescriptor FoldercapFolderResourceTypeFolderServiceCap(u"foldercap:FolderResourceType/FolderServiceCap",
                                                                    u"", kDynamicResource);
VedraResourceDescriptor FoldercapFolderResourceTypePredefinedJobs(u"foldercap:FolderResourceType/PredefinedJobs", u"",
                                                                  kDynamicResource);
VedraResourceDescriptor DscapDigitalSendResourceTypeFolderServiceTest(
    u"dscap:DigitalSendResourceType/FolderServiceTest", u"", kDynamicResource);
VedraResourceDescriptor DscapDigitalSendResourceTypeFolderServiceTestResult(
    u"dscap:DigitalSendResourceType/FolderServiceTestResult", u"", kDynamicResource);
VedraResourceDescriptor VedraSendFolderDestinations(u"vedra:corvoVedraSendFolderDestinations", u"", kDynamicResource);
VedraResourceDescriptor VedraCorvoFolderServiceManifest(u"vedra:corvoFolderServiceManifest", u"", kDynamicResource);
VedraResourceDescriptor VedraFolderServiceManifest(u"vedra:corvoVedraFolderServiceManifest", u"", kDynamicResource);
VedraResourceDescriptor VedraDeviceFaxArchiveCap(u"vedra:corvoVedraDeviceFaxArchiveCap", u"", kDynamicResource);
VedraResourceDescriptor VedraDeviceFaxArchiveCap2(u"vedra:corvoVedraDeviceFaxArchiveCap2", u"", kDynamicResource);
VedraResourceDescriptor VedraDeviceFaxArchiveDyn(u"vedra:corvoVedraDeviceFaxArchiveDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraDeviceFaxArchiveDyn2(u"vedra:corvoVedraDeviceFaxArchiveDyn2", u"", kDynamicResource);
VedraResourceDescriptor VedraCorvoEmailManifest(u"vedra:corvoEmailManifest", u"", kDynamicResource);
VedraResourceDescriptor VedraEmailServiceManifest(u"vedra:corvoVedraEmailServiceManifest", u"", kDynamicResource);
VedraResourceDescriptor EmailcapScanToEmailDyn(u"emailcap:ScanToEmailDyn", u"", kDynamicResource);
// The emailcap: resources come in two spellings, with and without the EmailResourceType/ part, and
// each spelling is a full row. The map does not treat them as aliases: u"emailcap:ScanToEmailDyn"
// and u"emailcap:EmailResourceType/ScanToEmailDyn" lead to different descriptors.
VedraResourceDescriptor EmailcapEmailResourceTypeScanToEmailDyn(u"emailcap:EmailResourceType/ScanToEmailDyn", u"",
                                                                kDynamicResource);
VedraResourceDescriptor EmailcapEmailAccountsCap(u"emailcap:EmailAccountsCap", u"", kDynamicResource);
VedraResourceDescriptor EmailcapEmailResourceTypeEmailAccountsCap(u"emailcap:EmailResourceType/EmailAccountsCap", u"",
                                                                  kDynamicResource);
VedraResourceDescriptor EmailcapEmailAccounts(u"emailcap:EmailAccounts", u"", kDynamicResource);
VedraResourceDescriptor EmailcapEmailResourceTypeEmailAccounts(u"emailcap:EmailResourceType/EmailAccounts", u"",
                                                               kDynamicResource);
VedraResourceDescriptor DscapDigitalSendResourceTypeEmailAccountTest(
    u"dscap:DigitalSendResourceType/EmailAccountTest", u"", kDynamicResource);
VedraResourceDescriptor DscapDigitalSendResourceTypeEmailAccountTestResult(
    u"dscap:DigitalSendResourceType/EmailAccountTestResult", u"", kDynamicResource);
VedraResourceDescriptor JobJob(u"job:Job", u"", kDynamicResource);
VedraResourceDescriptor CalCalibrationTypeManualSupportedPatterns(u"cal:CalibrationType/ManualSupportedPatterns", u"",
                                                                  kDynamicResource);
VedraResourceDescriptor CalCalibrationTypeManualSelectedPatterns(u"cal:CalibrationType/ManualSelectedPatterns", u"",
                                                                 kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeActiveProfile(u"io:IoMgmtResourceType/ActiveProfile", u"",
                                                          kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeAdapters(u"io:IoMgmtResourceType/Adapters", u"", kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeEthernetAdapter(u"io:IoMgmtResourceType/EthernetAdapter", u"",
                                                            kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeWifiAdapter(u"io:IoMgmtResourceType/WifiAdapter", u"", kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeProtocols(u"io:IoMgmtResourceType/Protocols", u"", kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeProfiles(u"io:IoMgmtResourceType/Profiles", u"", kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeProfile(u"io:IoMgmtResourceType/Profile", u"", kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeWifiNetworks(u"io:IoMgmtResourceType/WifiNetworks", u"",
                                                         kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeAccessPointAdapter(u"io:IoMgmtResourceType/AccessPointAdapter", u"",
                                                               kDynamicResource);
VedraResourceDescriptor IoIoMgmtResourceTypeVsaCodes(u"io:IoMgmtResourceType/VsaCodes", u"", kDynamicResource);
VedraResourceDescriptor PstPostlineResourceTypePostlineConfigDyn(u"pst:PostlineResourceType/PostlineConfigDyn", u"",
                                                                 kDynamicResource);
VedraResourceDescriptor PstPostlineResourceTypeUsageDataCollectionSetting(
    u"pst:PostlineResourceType/UsageDataCollectionSetting", u"", kDynamicResource);
VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateState(
    u"fwu:WebFirmwareUpdateElementType/WebFirmwareUpdateState", u"", kDynamicResource);
VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateAction(
    u"fwu:WebFirmwareUpdateElementType/WebFirmwareUpdateAction", u"", kDynamicResource);
VedraResourceDescriptor FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateSession(
    u"fwu:WebFirmwareUpdateElementType/WebFirmwareUpdateSession", u"", kDynamicResource);
VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdate(
    u"fwudyn:FirmwareUpdateElementType/FirmwareUpdate", u"", kDynamicResource);
VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateDyn(
    u"fwudyn:FirmwareUpdateElementType/FirmwareUpdateDyn", u"", kDynamicResource);
// Easy to confuse with the fwu: row for WebFirmwareUpdateState above. The fwu: and fwudyn:
// prefixes each have their own State and Action rows, so both the prefix and the Web part have to
// match the resource that is meant.
VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateState(
    u"fwudyn:FirmwareUpdateElementType/FirmwareUpdateState", u"", kDynamicResource);
VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateAction(
    u"fwudyn:FirmwareUpdateElementType/FirmwareUpdateAction", u"", kDynamicResource);
VedraResourceDescriptor FwudynFirmwareUpdateElementTypeFirmwareUpdateConfig(
    u"fwudyn:FirmwareUpdateElementType/FirmwareUpdateConfig", u"", kDynamicResource);
VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionInfo(
    u"cs:ConsumableSubscriptionResourceType/ConsumableSubscriptionInfo", u"", kDynamicResource);
VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionConfig(
    u"cs:ConsumableSubscriptionResourceType/ConsumableSubscriptionConfig", u"", kDynamicResource);
VedraResourceDescriptor CsConsumableSubscriptionResourceTypeConsumableSubscriptionUnsecureConfig(
    u"cs:ConsumableSubscriptionResourceType/ConsumableSubscriptionUnsecureConfig", u"", kDynamicResource);
VedraResourceDescriptor RddDiskDriveResourceTypeDiskClaimState(u"rdd:DiskDriveResourceType/DiskClaimState", u"",
                                                               kDynamicResource);
VedraResourceDescriptor NasdynNetAppsSecureResourceTypeNetAppsSecureDyn(
    u"nasdyn:NetAppsSecureResourceType/NetAppsSecureDyn", u"", kDynamicResource);
VedraResourceDescriptor VedraAddressBookManifest(u"vedra:corvoVedraAddressBookManifest", u"", kDynamicResource);
// The last row in the fixed order. A new dynamic row without a default URI can follow it, but
// defining the descriptor only makes it available by name. To be reachable by index it also needs
// an entry at the matching place in the array below, and kResourceDescriptorCount has to grow by
// one.
VedraResourceDescriptor AddrAddressBookGroups(u"addr:AddressBookGroups", u"", kDynamicResource);

}  // namespace Resources

// Returns the first element of an array of kResourceDescriptorCount pointers. No null entry marks
// the end, so valid indexes run from 0 to kResourceDescriptorCount - 1 and callers must use that
// constant as the bound. The pointers are to const descriptors: a reader can call Uri() on them,
// but replacing a URI goes through the map functions.
const VedraResourceDescriptor* const* ResourceDescriptorTable() {
  using namespace Resources;
  // Holds addresses and not copies, so a URI replaced through SetResourceUri shows up here at
  // once. The order repeats that of the definitions above and has to be kept by hand: rows with a
  // default URI take indexes 0 to 63, static rows without one 64 to 105, and dynamic rows without
  // one 106 to 175. Inserting a row in the middle shifts every later index.
  static const VedraResourceDescriptor* const kTable[] = {
      &VedraDiscoveryTree,
      &VedraConsumableConfigDyn,
      &VedraEventCapabilities,
      &VedraEventTable,
      &VedraEventSubscriptionList,
      &VedraProductConfigCap,
      &VedraProductConfigDyn,
      &VedraProductLogsCap,
      &VedraProductLogsDyn,
      &VedraProductServiceCap,
      &VedraProductServiceDyn,
      &VedraProductStatusDyn,
      &VedraProductUsageDyn,
      &VedraShopForSupplies,
      &VedraFaxActivityLogCap,
      &VedraFaxActivityLogDyn,
      &VedraFaxBlockListCap,
      &VedraFaxBlockListDyn,
      &VedraFaxConfigCap,
      &VedraFaxConfigDyn,
      &VedraDovecastCap,
      &VedraDovecastDyn,
      &VedraFaxPhoneBookCap,
      &VedraFaxPhoneBookDyn,
      &VedraFaxUploadCap,
      &VedraFaxUploadDyn,
      &ScanScanCaps,
      &ScanScannerCapabilities,
      &ScanScanSettings,
      &ScanBufferInfo,
      &ScanScanImageInfo,
      &ScanScanJob,
      &ScanScanStatus,
      &ScanScannerStatus,
      &WusWalkupScanDestinations,
      &WusWalkupScanToCompCaps,
      &WusWalkupScanToCompDestinations,
      &WusWalkupScanToCompEvent,
      &WusSecureWalkupScantoCompDestinations,
      &SusbResourceTypePredefinedJob,
      &SusbResourceTypeSendUSBServiceCap,
      &SusbResourceTypeSendUSBServiceDyn,
      &FaxcfgdynSystemSettings,
      &IpcapInternalPrintCap,
      &IpdynInternalPrintDyn,
      &JobJobs,
      &CalCalibrationTypeCalibrationState,
      &CalCalibrationTypeCalibrationSession,
      &CalCalibrationTypeCapabilities,
      &GcGen2CloudServiceResourceTypeIdentificationPostcard,
      &GcGen2CloudServiceResourceTypeIdentificationAckPostcard,
      &GcGen2CloudServiceResourceTypeClaimPostcard,
      &ObOOBEResourceTypeStatus,
      &ObOOBEResourceTypeDeviceInfo,
      &ObOOBEResourceTypeOOBECap,
      &ObOOBEResourceTypeConfig,
      &AddrAddressBooksCap,
      &AddrAddressBookEntriesCap,
      &AddrAddressBookContactCap,
      &AddrAddressBookGroupCap,
      &AddrAddressBooks,
      &AddrAddressBookEntries,
      &AddrAddressBookGroup,
      &AddrAddressBookContact,
      &VedraConsumableConfigCap,
      &VedraMediaCap,
      &VedraMediaHandlingCap,
      &VedraPrintConfigCap,
      &VedraProductStatusCap,
      &VedraProductUsageCap,
      &VedraJobMgmtCap,
      &VedraSecurityCap,
      &VedraNetAppsCap,
      &VedraMassStorageConfigCap,
      &VedraCopyConfigCap,
      &VedraScanConfigCap,
      &VedraScanToDestinationsCap,
      &VedraFaxTestCap,
      &VedraFaxReceiveListCap,
      &MediaAccessories,
      &MediaTypes,
      &VedraScanJobIfc,
      &VedraSendUSBServiceManifest,
      &VedraJobsIfc,
      &VedraPrintIfc,
      &VedraNetworkMgmtIfc,
      &VedraBluetoothMgmtIfc,
      &VedraInternalPrintIfc,
      &VedraIoMgmt,
      &VedraCorvoPostlineManifest,
      &CorvoWebFirmwareUpdateManifest,
      &CorvoFirmwareUpdateManifest,
      &VedraFirmwareUpdateManifest,
      &VedraNetAppsSecureManifest,
      &VedraColorAccessControlManifest,
      &VedraGenTwoCloudServiceManifest,
      &VedraCorvoOOBEManifest,
      &VedraCorvoVyxCalibrationManifest,
      &PstPostlineResourceTypePostlineConfigCap,
      &FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateCap,
      &VedraConsumableSubscriptionManifest,
      &CsConsumableSubscriptionResourceTypeConsumableSubscriptionCap,
      &VedraDiskDriveManifest,
      &RddDiskDriveResourceTypeDiskDriveCap,
      &NasdynNetAppsSecureResourceTypeNetAppsSecureCap,
      &CaccapColorAccessControlResourceTypeColorAccessControlCap,
      &VedraMediaDyn,
      &VedraMediaHandlingDyn,
      &VedraPrintConfigDyn,
      &VedraSecurityDyn,
      &VedraNetAppsDyn,
      &VedraMassStorageConfigDyn,
      &VedraCopyConfigDyn,
      &VedraScanConfigDyn,
      &VedraScanToDestinationsDyn,
      &VedraFaxTestDyn,
      &VedraFaxReceiveListDyn,
      &VedraDovecastManifest,
      &VedraCallerIdList,
      &VedraJobEvent,
      &WusWalkupScanDestination,
      &WusWalkupScanToCompDestination,
      &VedraFolderServiceDyn,
      &FoldercapFolderResourceTypeFolderServiceDyn,
      &VedraFolderServiceCap,
      &FoldercapFolderResourceTypeFolderServiceCap,
      &FoldercapFolderResourceTypePredefinedJobs,
      &DscapDigitalSendResourceTypeFolderServiceTest,
      &DscapDigitalSendResourceTypeFolderServiceTestResult,
      &VedraSendFolderDestinations,
      &VedraCorvoFolderServiceManifest,
      &VedraFolderServiceManifest,
      &VedraDeviceFaxArchiveCap,
      &VedraDeviceFaxArchiveCap2,
      &VedraDeviceFaxArchiveDyn,
      &VedraDeviceFaxArchiveDyn2,
      &VedraCorvoEmailManifest,
      &VedraEmailServiceManifest,
      &EmailcapScanToEmailDyn,
      &EmailcapEmailResourceTypeScanToEmailDyn,
      &EmailcapEmailAccountsCap,
      &EmailcapEmailResourceTypeEmailAccountsCap,
      &EmailcapEmailAccounts,
      &EmailcapEmailResourceTypeEmailAccounts,
      &DscapDigitalSendResourceTypeEmailAccountTest,
      &DscapDigitalSendResourceTypeEmailAccountTestResult,
      &JobJob,
      &CalCalibrationTypeManualSupportedPatterns,
      &CalCalibrationTypeManualSelectedPatterns,
      &IoIoMgmtResourceTypeActiveProfile,
      &IoIoMgmtResourceTypeAdapters,
      &IoIoMgmtResourceTypeEthernetAdapter,
      &IoIoMgmtResourceTypeWifiAdapter,
      &IoIoMgmtResourceTypeProtocols,
      &IoIoMgmtResourceTypeProfiles,
      &IoIoMgmtResourceTypeProfile,
      &IoIoMgmtResourceTypeWifiNetworks,
      &IoIoMgmtResourceTypeAccessPointAdapter,
      &IoIoMgmtResourceTypeVsaCodes,
      &PstPostlineResourceTypePostlineConfigDyn,
      &PstPostlineResourceTypeUsageDataCollectionSetting,
      &FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateState,
      &FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateAction,
      &FwuWebFirmwareUpdateElementTypeWebFirmwareUpdateSession,
      &FwudynFirmwareUpdateElementTypeFirmwareUpdate,
      &FwudynFirmwareUpdateElementTypeFirmwareUpdateDyn,
      &FwudynFirmwareUpdateElementTypeFirmwareUpdateState,
      &FwudynFirmwareUpdateElementTypeFirmwareUpdateAction,
      &FwudynFirmwareUpdateElementTypeFirmwareUpdateConfig,
      &CsConsumableSubscriptionResourceTypeConsumableSubscriptionInfo,
      &CsConsumableSubscriptionResourceTypeConsumableSubscriptionConfig,
      &CsConsumableSubscriptionResourceTypeConsumableSubscriptionUnsecureConfig,
      &RddDiskDriveResourceTypeDiskClaimState,
      &NasdynNetAppsSecureResourceTypeNetAppsSecureDyn,
      &VedraAddressBookManifest,
      &AddrAddressBookGroups};
  // Stops the build when a row is added or removed without the constant being changed to match,
  // which would otherwise let callers read past the end or miss the last rows. With 8-byte
  // pointers the array takes 1408 bytes, and 1408 / 8 gives 176 rows. Only the number is checked:
  // a swapped pair, or one row listed twice in place of another, still compiles.
  static_assert(sizeof kTable / sizeof kTable[0] == kResourceDescriptorCount);
  return kTable;
}

}  // namespace ZuDeviceModel
