#pragma once
// Function Discovery as the device manager uses it: property keys and values, the property store, and the function
// instance with its identity.
#include <string>
#include <vector>

#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"
#include "platform/com/PropVariant.h"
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

// STGM access of OpenPropertyStore.
constexpr DWORD STGM_READ = 0;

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

// The instances of one provider; this layer knows the Plug and Play provider alone (the others list nothing).
struct IFunctionDiscovery : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInstanceCollection(const WCHAR* pszCategory, const WCHAR* pszSubCategory,
                                                          BOOL fIncludeAllSubCategories,
                                                          IFunctionInstanceCollection** ppIFunctionInstanceCollection) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInstance(const WCHAR* pszFunctionInstanceIdentity,
                                                IFunctionInstance** ppIFunctionInstance) = 0;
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

}  // namespace zu::fd
