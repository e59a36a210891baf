/*
 * Presents device-tree nodes that carry a PnP-X global identity as Function Discovery instances.
 * RegisterFunctionDiscovery makes the class available to COM; GetInstanceCollection then wraps
 * each matching node in a CNodeInstance, whose property store reads the node's registry key
 * through ReadStrings. Instances and stores hold just the node's name, so a value is read when it
 * is asked for and may have changed since the collection was built. Queries and associations are
 * passed on to NewQuery and NewAssociation.
 */
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/advapi/ServiceTable.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TaskMem.h"
#include "platform/functiondiscovery/FdObjects.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"
#include "platform/registry/Registry.h"
#include "platform/setupapi/DevTree.h"

namespace zu::fd {
namespace {

bool ReadValue(const std::u16string& wsNode, const WCHAR* pszName, bool bList, std::vector<std::u16string>& out) {
  return ReadStrings(devtree::NodeKey(wsNode), pszName, bList, out);
}

// One node's PnP-X properties, read when the store is opened.
class CNodeStore : public CReadOnlyStore {
 public:
  explicit CNodeStore(const std::u16string& wsNode) : m_wsNode(wsNode) {}
  // A key the node does not carry answers S_OK with an empty value.
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override {
    if (pv == nullptr) return E_INVALIDARG;
    // Initialises without freeing, so the caller must not pass a value that still owns memory.
    PropVariantInit(pv);
    const WCHAR* pszName = nullptr;
    bool bList = false;
    // Chooses the registry name for the key. bList has to agree with the stored type, because
    // ReadStrings accepts only REG_MULTI_SZ for a list and only REG_SZ for a single text.
    if (key == PKEY_PNPX_GlobalIdentity) {
      pszName = kGlobalIdentityValue;
    } else if (key == PKEY_PNPX_SerialNumber) {
      pszName = kSerialNumberValue;
    } else if (key == PKEY_Device_FriendlyName) {
      pszName = u"FriendlyName";
    } else if (key == PKEY_PNPX_Types) {
      pszName = kTypesValue;
      bList = true;
    } else if (key == PKEY_PNPX_IpAddress) {
      pszName = kIpAddressValue;
      bList = true;
    } else {
      return S_OK;
    }
    std::vector<std::u16string> texts;
    if (!ReadValue(m_wsNode, pszName, bList, texts)) return S_OK;
    // texts[0] exists here: a successful read of a single value yields exactly one text, even if
    // it is empty.
    return bList ? ListValue(texts, pv) : TextValue(texts[0], pv);
  }

 private:
  std::u16string m_wsNode;
};

class CNodeInstance : public CInstanceBase {
 public:
  // The node's name serves as the instance identity, so the base class builds the identifier from
  // it and the methods below use it to find the registry key.
  explicit CNodeInstance(const std::u16string& wsNode) : CInstanceBase(FCTN_CATEGORY_PNP, wsNode) {}
  // The PnP-X association of the node's global identity.
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID guidService, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    std::vector<std::u16string> identity;
    // The association is the one service offered, and only while the node still has a global
    // identity to associate.
    if (!IsEqualGUID(guidService, CLSID_PNPXAssociation) ||
        !ReadValue(m_wsIdentity, kGlobalIdentityValue, false, identity))
      return E_NOINTERFACE;
    return NewAssociation(identity[0], riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** ppStore) override {
    // The reference the new store starts with passes to the caller.
    if (ppStore == nullptr) return E_INVALIDARG;
    *ppStore = new (std::nothrow) CNodeStore(m_wsIdentity);
    return *ppStore ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetCategory(WCHAR**, WCHAR**) override { return E_NOTIMPL; }
};

class CFunctionDiscovery : public zu::com::ComObject<zu::com::Answer<IFunctionDiscovery, IID_IFunctionDiscovery>> {
 public:
  HRESULT STDMETHODCALLTYPE GetInstanceCollection(const WCHAR* pszCategory, const WCHAR*, BOOL,
                                                  IFunctionInstanceCollection** ppCollection) override {
    if (pszCategory == nullptr || ppCollection == nullptr) return E_INVALIDARG;
    *ppCollection = nullptr;
    std::vector<std::u16string> nodes;
    // Any other category leaves the list empty, which gives an empty collection and S_OK, not an
    // error.
    if (std::u16string(pszCategory) == FCTN_CATEGORY_PNP) {
      for (const std::u16string& wsNode : devtree::AllNodes()) {
        std::vector<std::u16string> identity;
        // Nodes that are not present, or have no global identity, are passed over.
        if (devtree::IsPresent(wsNode) && ReadValue(wsNode, kGlobalIdentityValue, false, identity))
          nodes.push_back(wsNode);
      }
    }
    IFunctionInstanceCollection* pCollection = NewInstanceCollection();
    if (pCollection == nullptr) return E_OUTOFMEMORY;
    for (const std::u16string& wsNode : nodes) {
      IFunctionInstance* pInstance = new (std::nothrow) CNodeInstance(wsNode);
      if (pInstance == nullptr) {
        // Drops the partly filled collection; the caller's pointer is still null at this point.
        pCollection->Release();
        return E_OUTOFMEMORY;
      }
      pCollection->Add(pInstance);
      // Gives up the creating reference, leaving the instance to the collection.
      pInstance->Release();
    }
    *ppCollection = pCollection;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetInstance(const WCHAR*, IFunctionInstance**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateInstanceCollectionQuery(const WCHAR* pszCategory, const WCHAR*, BOOL,
                                                          IFunctionDiscoveryNotification* pNotify,
                                                          FDQUERYCONTEXT* pContext,
                                                          IFunctionInstanceCollectionQuery** ppQuery) override {
    if (pszCategory == nullptr || ppQuery == nullptr) return E_INVALIDARG;
    // One counter serves all objects of the process, so no two queries share a context: the first
    // gets 1, the next 2. It is atomic because calls may come from several threads.
    static std::atomic<FDQUERYCONTEXT> s_next{1};
    const FDQUERYCONTEXT context = s_next++;
    // Handed out before the query exists, so the caller already knows the context when
    // notifications start.
    if (pContext) *pContext = context;
    *ppQuery = NewQuery(pszCategory, pNotify, context);
    return *ppQuery ? S_OK : E_OUTOFMEMORY;
  }
};

// Windows runs Function Discovery in these two services; a root that has none gets them at manual start.
void EnsureHostServices() {
  for (const WCHAR* pszName : {u"fdPHost", u"FDResPub"}) {
    zu::services::ServiceEntry entry;
    // An existing entry is left as it is, whatever its start type.
    if (zu::services::FindService(pszName, entry)) continue;
    entry.name = pszName;
    // Converted to a string to compare the text; comparing the two pointers would compare
    // addresses.
    entry.displayName = std::u16string(pszName) == u"fdPHost" ? u"Function Discovery Provider Host"
                                                                : u"Function Discovery Resource Publication";
    entry.startType = SERVICE_DEMAND_START;
    zu::services::AddService(entry);
  }
}

}  // namespace

// Reads in two steps, first the size and then the data. A missing value, one of another type, or
// one that has outgrown the buffer between the two calls gives false, and out then keeps its old
// contents.
bool ReadStrings(const std::u16string& wsKey, const WCHAR* pszName, bool bList, std::vector<std::u16string>& out) {
  DWORD cb = 0;
  const DWORD dwFlags = bList ? RRF_RT_REG_MULTI_SZ : RRF_RT_REG_SZ;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, dwFlags, nullptr, nullptr, &cb) != ERROR_SUCCESS)
    return false;
  // The two extra zero characters make sure that even a list ends in an empty text. "de" with its
  // terminator is 6 bytes, so the buffer has 3 + 2 = 5 characters.
  std::vector<WCHAR> buffer(cb / sizeof(WCHAR) + 2, 0);
  cb = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, dwFlags, nullptr, buffer.data(), &cb) !=
      ERROR_SUCCESS)
    return false;
  out.clear();
  if (!bList) {
    out.emplace_back(buffer.data());
    return true;
  }
  // Steps from text to text: for "a", "bc" stored as a\0bc\0\0, p moves by 2, then by 3, and stops
  // at the final zero. An empty text therefore ends the list.
  for (const WCHAR* p = buffer.data(); *p != 0; p += std::char_traits<char16_t>::length(p) + 1) out.emplace_back(p);
  return true;
}

WCHAR* TaskMemCopy(const std::u16string& wsText) {
  // Sized with the terminator: "de" takes 3 characters, 6 bytes.
  auto* p = static_cast<WCHAR*>(CoTaskMemAlloc((wsText.size() + 1) * sizeof(WCHAR)));
  if (p != nullptr) std::memcpy(p, wsText.c_str(), (wsText.size() + 1) * sizeof(WCHAR));
  return p;
}

void RegisterFunctionDiscovery() {
  RegisterWSDClasses();
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    zu::com::RegisterClassInstances(CLSID_FunctionDiscovery, [](REFIID riid, void** ppv) -> HRESULT {
      // Runs whenever an object is requested, not at registration, so merely registering the class
      // adds no services.
      EnsureHostServices();
      CFunctionDiscovery* p = new (std::nothrow) CFunctionDiscovery;
      if (p == nullptr) return E_OUTOFMEMORY;
      const HRESULT hr = p->QueryInterface(riid, ppv);
      // QueryInterface took a reference for the caller, so the creating one is dropped. If the
      // interface was refused, this destroys the object.
      p->Release();
      return hr;
    });
  });
}

DWORD SetPnPXValues(const std::u16string& wsNode, const PnPXValues& values) {
  std::u16string wsCanonical;
  // The node has to exist already; its canonical spelling is used for the key.
  if (!devtree::FindNode(wsNode, wsCanonical)) return ERROR_FILE_NOT_FOUND;
  HKEY hKey = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, devtree::NodeKey(wsCanonical).c_str(), 0, KEY_SET_VALUE, &hKey);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  const auto set = [&](const WCHAR* pszName, const std::vector<std::u16string>& texts, bool bList) {
    // After a first failure the remaining values are skipped and status keeps that error; values
    // already written stay.
    if (texts.empty() || status != ERROR_SUCCESS) return;
    std::u16string data;
    // Each text is followed by a zero, and a list gets one more at the end: {"a", "b"} becomes
    // a\0b\0\0, 5 characters or 10 bytes.
    for (const std::u16string& ws : texts) data += ws + u'\0';
    if (bList) data += u'\0';
    status = RegSetValueExW(hKey, pszName, 0, bList ? REG_MULTI_SZ : REG_SZ,
                            reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size() * sizeof(WCHAR)));
  };
  // The check for an empty text belongs here, because a list holding one empty text is not itself
  // empty and would be written.
  if (!values.wsGlobalIdentity.empty()) set(kGlobalIdentityValue, {values.wsGlobalIdentity}, false);
  set(kTypesValue, values.types, true);
  if (!values.wsSerialNumber.empty()) set(kSerialNumberValue, {values.wsSerialNumber}, false);
  set(kIpAddressValue, values.ipAddresses, true);
  RegCloseKey(hKey);
  return static_cast<DWORD>(status);
}

}  // namespace zu::fd
