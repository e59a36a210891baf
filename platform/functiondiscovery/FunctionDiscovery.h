#pragma once
// Function Discovery as the device manager uses it: property keys and values, the property store, and the function
// instance with its identity.
#include <string>
#include <vector>

#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"
#include "platform/com/PropVariant.h"
#include "platform/com/StorageMode.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

struct PROPERTYKEY {
  GUID fmtid;
  DWORD pid;
};
using REFPROPERTYKEY = const PROPERTYKEY&;

inline bool operator==(const PROPERTYKEY& a, const PROPERTYKEY& b) {
  return a.pid == b.pid && IsEqualGUID(a.fmtid, b.fmtid);
}

// The PnP-X properties of a device, and its friendly name.
constexpr GUID kPnPXFormat = {0x656A3BB3, 0xECC0, 0x43FD, {0x84, 0x77, 0x4A, 0xE0, 0x40, 0x4A, 0x96, 0xCD}};
constexpr PROPERTYKEY PKEY_PNPX_GlobalIdentity = {kPnPXFormat, 4096};
constexpr PROPERTYKEY PKEY_PNPX_Types = {kPnPXFormat, 4097};
constexpr PROPERTYKEY PKEY_PNPX_SerialNumber = {kPnPXFormat, 12290};
constexpr PROPERTYKEY PKEY_PNPX_IpAddress = {kPnPXFormat, 12297};
constexpr PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

DEFINE_GUID(IID_IPropertyStore, 0x886D8EEB, 0x8CF2, 0x4446, 0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99);
DEFINE_GUID(IID_IServiceProvider, 0x6D5140C1, 0x7436, 0x11CE, 0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA);
DEFINE_GUID(IID_IFunctionInstance, 0x33591C10, 0x0BED, 0x4F02, 0xB0, 0xAB, 0x15, 0x30, 0xD5, 0x53, 0x3E, 0xE9);

// The provider of the Plug and Play instances, and the one of WSD devices.
constexpr const WCHAR* FCTN_CATEGORY_PNP = u"Provider\\Microsoft.Base.PnP";
constexpr const WCHAR* FCTN_CATEGORY_WSDISCOVERY = u"Provider\\Microsoft.Networking.WSD";


struct IPropertyStore : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* cProps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAt(DWORD iProp, PROPERTYKEY* pkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, const PROPVARIANT& propvar) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
};

struct IServiceProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryService(REFGUID guidService, REFIID riid, void** ppvObject) = 0;
};

struct IFunctionInstance : IServiceProvider {
  // Task memory the caller frees.
  virtual HRESULT STDMETHODCALLTYPE GetID(WCHAR** ppszCoMemIdentity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProviderInstanceID(WCHAR** ppszCoMemProviderInstanceIdentity) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD dwStgAccess, IPropertyStore** ppIPropertyStore) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCategory(WCHAR** ppszCoMemCategory, WCHAR** ppszCoMemSubCategory) = 0;
};

DEFINE_GUID(CLSID_FunctionDiscovery, 0xC72BE2EC, 0x8E90, 0x452C, 0xB2, 0x9A, 0xAB, 0x8F, 0xF1, 0xC0, 0x71, 0xFC);
DEFINE_GUID(IID_IFunctionDiscovery, 0x4DF99B70, 0xE148, 0x4432, 0xB0, 0x04, 0x4C, 0x9E, 0xEB, 0x53, 0x5A, 0x5E);
DEFINE_GUID(IID_IFunctionInstanceCollection, 0xF0A3D895, 0x855C, 0x42A2, 0x94, 0x8D, 0x2F, 0x97, 0xD4, 0x50, 0xEC,
            0xB1);

struct IFunctionInstanceCollection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* pdwCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE Get(const WCHAR* pszInstanceIdentity, DWORD* pdwIndex,
                                        IFunctionInstance** ppIFunctionInstance) = 0;
  virtual HRESULT STDMETHODCALLTYPE Item(DWORD dwIndex, IFunctionInstance** ppIFunctionInstance) = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(IFunctionInstance* pIFunctionInstance) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(DWORD dwIndex, IFunctionInstance** ppIFunctionInstance) = 0;
  virtual HRESULT STDMETHODCALLTYPE Delete(DWORD dwIndex) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteAll() = 0;
};

constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000A);

using FDQUERYCONTEXT = ULONGLONG;
enum QueryUpdateAction { QUA_ADD = 0, QUA_REMOVE = 1, QUA_CHANGE = 2 };
constexpr DWORD FD_EVENTID_SEARCHCOMPLETE = 1000;

DEFINE_GUID(IID_IFunctionDiscoveryNotification, 0x5F6C1BA8, 0x5330, 0x422E, 0xA3, 0x68, 0x57, 0x2B, 0x24, 0x4D, 0x3F,
            0x87);
DEFINE_GUID(IID_IFunctionInstanceCollectionQuery, 0x57CC6FD2, 0xC09A, 0x4289, 0xBB, 0x72, 0x25, 0xF0, 0x41, 0x42, 0x05,
            0x8E);
DEFINE_GUID(CLSID_FunctionInstanceCollection, 0xBA818CE5, 0xB55F, 0x443F, 0xAD, 0x39, 0x2F, 0xE8, 0x9B, 0xE6, 0x19,
            0x1F);

// Called on a thread of Function Discovery's own while a query runs.
struct IFunctionDiscoveryNotification : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnUpdate(QueryUpdateAction enumQueryUpdateAction, FDQUERYCONTEXT fdqcQueryContext,
                                             IFunctionInstance* pIFunctionInstance) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnError(HRESULT hr, FDQUERYCONTEXT fdqcQueryContext, const WCHAR* pszProvider) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnEvent(DWORD dwEventID, FDQUERYCONTEXT fdqcQueryContext,
                                            const WCHAR* pszProvider) = 0;
};

// Query constraints of the WSD provider.
constexpr const WCHAR* FD_QUERYCONSTRAINT_PROVIDERINSTANCEID = u"ProviderInstanceID";
constexpr const WCHAR* WSD_QUERYCONSTRAINT_REMOTEADDRESS = u"RemoteAddress";

struct IFunctionInstanceCollectionQuery : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddQueryConstraint(const WCHAR* pszConstraintName,
                                                       const WCHAR* pszConstraintValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPropertyConstraint(REFPROPERTYKEY Key, const PROPVARIANT* pv,
                                                          DWORD enumPropertyConstraint) = 0;
  // With a notification: E_PENDING, the instances then reported through it; without one: S_OK and the
  // instances found.
  virtual HRESULT STDMETHODCALLTYPE Execute(IFunctionInstanceCollection** ppIFunctionInstanceCollection) = 0;
};

// The instances of one provider: the Plug and Play instances (nodes with PnP-X values), and the WSD devices of
// the discovery fixture (below) through queries; other providers list nothing.
struct IFunctionDiscovery : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInstanceCollection(const WCHAR* pszCategory, const WCHAR* pszSubCategory,
                                                          BOOL fIncludeAllSubCategories,
                                                          IFunctionInstanceCollection** ppIFunctionInstanceCollection) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInstance(const WCHAR* pszFunctionInstanceIdentity,
                                                IFunctionInstance** ppIFunctionInstance) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInstanceCollectionQuery(
      const WCHAR* pszCategory, const WCHAR* pszSubCategory, BOOL fIncludeAllSubCategories,
      IFunctionDiscoveryNotification* pIFunctionDiscoveryNotification, FDQUERYCONTEXT* pfdqcQueryContext,
      IFunctionInstanceCollectionQuery** ppIFunctionInstanceCollectionQuery) = 0;
};

// PnP-X association: what makes Windows install a WSD device (its node and print queue) and forget it again.
DEFINE_GUID(CLSID_PNPXAssociation, 0xCEE8CCC9, 0x4F6B, 0x4469, 0xA2, 0x35, 0x5A, 0x22, 0x86, 0x9E, 0xEF, 0x03);
DEFINE_GUID(IID_IPNPXAssociation, 0x0BD7E521, 0x4DA6, 0x42D5, 0x81, 0xBA, 0x19, 0x81, 0xB6, 0xB9, 0x40, 0x75);
DEFINE_GUID(IID_IFunctionDiscoveryServiceProvider, 0x4C81ED02, 0x1B04, 0x43F2, 0xA4, 0x51, 0x69, 0x96, 0x6C, 0xBC, 0xD1,
            0xC2);

struct IPNPXAssociation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Associate(const WCHAR* pszSubcategory) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unassociate(const WCHAR* pszSubcategory) = 0;
  virtual HRESULT STDMETHODCALLTYPE Delete(const WCHAR* pszSubcategory) = 0;
};

// CLSID_PNPXAssociation answers this: the association of any function instance, read from its GetID.
struct IFunctionDiscoveryServiceProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IFunctionInstance* pIFunctionInstance, REFIID riid, void** ppv) = 0;
};

namespace zu::fd {

// The Plug and Play instances are the device-tree nodes that carry the PnP-X values below (on the node's key;
// lists as REG_MULTI_SZ); their friendly name is the node's "FriendlyName".
constexpr const WCHAR* kGlobalIdentityValue = u"PnPX_GlobalIdentity";
constexpr const WCHAR* kTypesValue = u"PnPX_Types";
constexpr const WCHAR* kSerialNumberValue = u"PnPX_SerialNumber";
constexpr const WCHAR* kIpAddressValue = u"PnPX_IpAddress";

// A copy of the text in task memory (null when memory runs out); the caller frees it with CoTaskMemFree.
ZU_API WCHAR* TaskMemCopy(const std::u16string& wsText);

// Registers CLSID_FunctionDiscovery with the layer's COM (once per process; later calls do nothing).
ZU_API void RegisterFunctionDiscovery();

// Gives an existing node its PnP-X values (for tests and tools); empty texts and lists are left out. 0 or the
// registry's error.
struct PnPXValues {
  std::u16string wsGlobalIdentity;
  std::vector<std::u16string> types;
  std::u16string wsSerialNumber;
  std::vector<std::u16string> ipAddresses;
};
ZU_API DWORD SetPnPXValues(const std::u16string& wsNode, const PnPXValues& values);

// The discovery fixture: WSD devices that answer queries, kept in HKLM\SOFTWARE\ZuStandIns\WSD\<identity>. A
// query matches a device by "ProviderInstanceID" (its identity, without regard to case) or by "RemoteAddress"
// ("http://" + its address, in "[" "]" when IPv6, + "/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery").
// Associating it makes, after its delay (on the layer's clock), the PnP-X node SWD\DAFWSDPROVIDER\<uuid> (the
// identity's values, "ContainerID" {uuid}) and a print queue named after it on the port "WSD-<uuid>" of the
// "WSD Port Monitor", whose "PnPData" names that node and the hardware identifier. Deleting the association
// removes both.
constexpr const WCHAR* kWSDFixtureKey = u"SOFTWARE\\ZuStandIns\\WSD";
constexpr const WCHAR* kWSDPortMonitor = u"WSD Port Monitor";
struct WSDDevice {
  std::u16string wsIdentity;  // urn:uuid:...
  std::u16string wsAddress;   // IP address
  std::u16string wsFriendlyName;
  std::u16string wsSerialNumber;
  std::u16string wsHardwareId;
  std::u16string wsDriver;  // the queue's driver; the friendly name when empty
  std::vector<std::u16string> types;
  DWORD dwAssociateDelayMs = 0;
  bool bAssociateFails = false;
  bool bDeleteFails = false;
};
ZU_API DWORD AddWSDDevice(const WSDDevice& device);
ZU_API DWORD RemoveWSDDevice(const std::u16string& wsIdentity);
ZU_API bool FindWSDDevice(const std::u16string& wsIdentity, WSDDevice& device);
ZU_API std::vector<WSDDevice> WSDDevices();
// The node an association makes for the identity ("SWD\DAFWSDPROVIDER\<uuid>").
ZU_API std::u16string WSDNodeId(const std::u16string& wsIdentity);
// Waits until every association begun in this process has made its installation.
ZU_API void WaitForAssociations();

// The queries executed in this process, oldest first, for tests: the category and each constraint.
struct ExecutedQuery {
  std::u16string wsCategory;
  std::vector<std::pair<std::u16string, std::u16string>> constraints;
};
ZU_API std::vector<ExecutedQuery> ExecutedQueries();
ZU_API void ClearExecutedQueries();

}  // namespace zu::fd
