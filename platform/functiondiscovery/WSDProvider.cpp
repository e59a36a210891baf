// The WSD provider over the discovery fixture: queries answered from a thread of their own, the devices' function
// instances, their PnP-X association (node and print queue made after the device's delay), and the mutable
// instance collection.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/com/ClassRegistry.h"
#include "platform/com/TaskMem.h"
#include "platform/functiondiscovery/FdObjects.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/registry/Registry.h"
#include "platform/setupapi/DevTree.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"

namespace zu::fd {
namespace {

// Endpoint appends this path to a device's address, and a remote address constraint is compared
// with the whole result, so a change here changes which queries match.
constexpr const WCHAR* kEndpointPath = u"/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery";
constexpr const WCHAR* kPrinterClass = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";

bool SameText(const std::u16string& a, const std::u16string& b) {
  return zu::devtree::EqualNoCase(a, b);
}

// Strips the "urn:uuid:" prefix in any letter case, so "URN:UUID:12ab" gives "12ab". Text without
// the prefix, or made of the prefix alone, comes back unchanged.
std::u16string Uuid(const std::u16string& wsIdentity) {
  const std::u16string wsPrefix = u"urn:uuid:";
  if (wsIdentity.size() > wsPrefix.size() && SameText(wsIdentity.substr(0, wsPrefix.size()), wsPrefix))
    return wsIdentity.substr(wsPrefix.size());
  return wsIdentity;
}

// An identity names one registry key and one node level: no separators, no control characters.
bool IsIdentity(const std::u16string& ws) {
  // The limit of 200 stays under the 255 characters the registry allows in a key name.
  if (ws.empty() || ws.size() > 200) return false;
  for (WCHAR c : ws)
    if (c < 0x20 || c == u'\\' || c == u'/') return false;
  // The part after the prefix is tested, because it becomes the last level of the node's
  // identifier: "urn:uuid:.." is refused just as ".." is.
  return Uuid(ws) != u"." && Uuid(ws) != u"..";
}

// ---- the fixture --------------------------------------------------------------------------------------------

DWORD WriteValue(HKEY hKey, const WCHAR* pszName, DWORD dwType, const void* p, size_t cb) {
  return static_cast<DWORD>(
      RegSetValueExW(hKey, pszName, 0, dwType, static_cast<const BYTE*>(p), static_cast<DWORD>(cb)));
}

DWORD WriteText(HKEY hKey, const WCHAR* pszName, const std::u16string& ws) {
  // The size is in bytes and takes in the terminator: "abc" is stored as 8 bytes.
  return WriteValue(hKey, pszName, REG_SZ, ws.c_str(), (ws.size() + 1) * sizeof(WCHAR));
}

// Each item is closed by a null and the list by one more: {"a", "bc"} becomes 6 characters, 12
// bytes, and an empty list a single null. Items must not be empty, since a reader of this format
// takes an empty string for the end.
DWORD WriteList(HKEY hKey, const WCHAR* pszName, const std::vector<std::u16string>& list) {
  std::u16string ws;
  for (const std::u16string& item : list) ws += item + u'\0';
  ws += u'\0';
  return WriteValue(hKey, pszName, REG_MULTI_SZ, ws.data(), ws.size() * sizeof(WCHAR));
}

DWORD WriteDword(HKEY hKey, const WCHAR* pszName, DWORD dw) {
  return WriteValue(hKey, pszName, REG_DWORD, &dw, sizeof dw);
}

// A value that can't be read gives an empty string. Taking v[0] relies on ReadStrings returning
// true only when it has put at least one string in v.
std::u16string ReadText(const std::u16string& wsKey, const WCHAR* pszName) {
  std::vector<std::u16string> v;
  return ReadStrings(wsKey, pszName, false, v) ? v[0] : std::u16string();
}

std::vector<std::u16string> ReadList(const std::u16string& wsKey, const WCHAR* pszName) {
  std::vector<std::u16string> v;
  ReadStrings(wsKey, pszName, true, v);
  return v;
}

// A missing value, or one of another type, reads as 0. For the fixture this means no delay and no
// forced failure.
DWORD ReadDword(const std::u16string& wsKey, const WCHAR* pszName) {
  DWORD dw = 0;
  DWORD cb = sizeof dw;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
    return 0;
  return dw;
}

std::vector<std::u16string> FixtureKeys() {
  return zu::devtree::SubkeysOf(kWSDFixtureKey);
}

// The counterpart of AddWSDDevice: the value names must stay the same in both. The key's own name
// is the identity, and values that can't be read leave their fields empty or zero instead of
// failing the device.
WSDDevice ReadDevice(const std::u16string& wsName) {
  const std::u16string wsKey = std::u16string(kWSDFixtureKey) + u"\\" + wsName;
  WSDDevice d;
  d.wsIdentity = wsName;
  d.wsAddress = ReadText(wsKey, u"Address");
  d.wsFriendlyName = ReadText(wsKey, u"FriendlyName");
  d.wsSerialNumber = ReadText(wsKey, u"SerialNumber");
  d.wsHardwareId = ReadText(wsKey, u"HardwareID");
  d.wsDriver = ReadText(wsKey, u"Driver");
  d.types = ReadList(wsKey, u"Types");
  d.dwAssociateDelayMs = ReadDword(wsKey, u"AssociateDelay");
  d.bAssociateFails = ReadDword(wsKey, u"AssociateFails") != 0;
  d.bDeleteFails = ReadDword(wsKey, u"DeleteFails") != 0;
  return d;
}

// An address with a colon is taken for IPv6 and put in brackets unless it has them: "::1" becomes
// "[::1]" between scheme and path. It must therefore come without a port. The search for the colon
// runs first, so front() is not reached for an empty address.
std::u16string Endpoint(const std::u16string& wsAddress) {
  const bool bIPv6 = wsAddress.find(u':') != std::u16string::npos && wsAddress.front() != u'[';
  return u"http://" + (bIPv6 ? u"[" + wsAddress + u"]" : wsAddress) + kEndpointPath;
}

// ---- queries recorded ---------------------------------------------------------------------------------------

struct QueryLog {
  std::mutex lock;
  std::vector<ExecutedQuery> queries;
};

QueryLog& TheLog() {
  // Never destroyed, so a thread still running while the process exits can go on using the lock
  // and the list.
  static QueryLog* const s_p = new QueryLog;
  return *s_p;
}

// ---- association ----------------------------------------------------------------------------------------------

struct PendingThreads {
  std::mutex lock;
  // Associate adds one handle for each thread it starts. WaitForAssociations takes them out and
  // closes them.
  std::vector<HANDLE> handles;
};

PendingThreads& ThePending() {
  static PendingThreads* const s_p = new PendingThreads;
  return *s_p;
}

// Stores the text with its terminator, counted in bytes, under the queue's "PnPData" key, where
// QueueText looks for it.
DWORD SetQueueText(const std::u16string& wsQueue, const WCHAR* pszValue, const std::u16string& wsText) {
  const BYTE* p = reinterpret_cast<const BYTE*>(wsText.c_str());
  return zu::spool::SetPrinterData(wsQueue, u"PnPData", pszValue, REG_SZ,
                                   std::vector<BYTE>(p, p + (wsText.size() + 1) * sizeof(WCHAR)));
}

// What Windows installs for an associated WSD printer: the PnP-X node and the queue on its WSD port.
void MakeInstallation(const WSDDevice& d) {
  // Node, port and container all derive from the bare identifier: "urn:uuid:12ab" gives the node
  // "SWD\DAFWSDPROVIDER\12ab", the port "WSD-12ab" and the container "{12ab}".
  const std::u16string wsUuid = Uuid(d.wsIdentity);
  const std::u16string wsNode = WSDNodeId(d.wsIdentity);
  const std::u16string wsPort = u"WSD-" + wsUuid;
  zu::devtree::NodeSpec node;
  node.wsId = wsNode;
  // Without a hardware ID the list stays empty instead of holding one empty string.
  if (!d.wsHardwareId.empty()) node.hardwareIds = {d.wsHardwareId};
  node.wsClassGuid = kPrinterClass;
  node.wsFriendlyName = d.wsFriendlyName;
  node.wsDeviceDesc = d.wsFriendlyName;
  node.wsContainerId = u"{" + wsUuid + u"}";
  // Everything below refers to this node, so no port or queue is made when it can't be added.
  if (zu::devtree::AddNode(node) != ERROR_SUCCESS) return;
  zu::devtree::SetDeviceParameter(wsNode, u"PortName", wsPort);
  // Comes after AddNode because the values belong to a node that exists. The identity is stored in
  // full, prefix included, and RemoveInstallation later finds the node by it.
  SetPnPXValues(wsNode, {d.wsIdentity, d.types, d.wsSerialNumber, {d.wsAddress}});
  std::string message;
  // Monitor, port and queue are made in this order because each one names the one before it. Only
  // the result of the queue is looked at.
  zu::spool::AddMonitorCommand(kWSDPortMonitor, u"WSDMon.dll", message);
  zu::spool::AddPort(wsPort, kWSDPortMonitor, u"WSD port");
  zu::spool::PrinterOptions options;
  // A device that names no driver gets its friendly name as the driver's name.
  options.driver = d.wsDriver.empty() ? d.wsFriendlyName : d.wsDriver;
  options.port = wsPort;
  if (zu::spool::AddPrinterCommand(d.wsFriendlyName, options, message) == ERROR_SUCCESS) {
    SetQueueText(d.wsFriendlyName, u"HardwareID", d.wsHardwareId);
    // This is the link RemoveInstallation follows from a queue back to its node. A queue without
    // it stays when the node is removed.
    SetQueueText(d.wsFriendlyName, u"DeviceInstanceId", wsNode);
  }
}

struct AssociateJob {
  // A copy taken when Associate is called, so changes to the fixture during the delay don't reach
  // the installation.
  WSDDevice device;
};

DWORD WINAPI AssociateThread(LPVOID pv) {
  // The thread owns the job from here on and frees it on return.
  std::unique_ptr<AssociateJob> job(static_cast<AssociateJob*>(pv));
  // The delay is spent on this thread, so Associate returns at once and the caller sees the node
  // and queue appear later.
  if (job->device.dwAssociateDelayMs != 0) Sleep(job->device.dwAssociateDelayMs);
  MakeInstallation(job->device);
  return 0;
}

// Gives an empty string when the value is missing or isn't REG_SZ, which RemoveInstallation treats
// as a queue without a node.
std::u16string QueueText(const std::u16string& wsQueue, const WCHAR* pszValue) {
  DWORD dwType = 0;
  std::vector<BYTE> data;
  if (zu::spool::GetPrinterData(wsQueue, u"PnPData", pszValue, dwType, data) != ERROR_SUCCESS || dwType != REG_SZ)
    return u"";
  std::u16string ws(reinterpret_cast<const WCHAR*>(data.data()), data.size() / sizeof(WCHAR));
  // The stored data includes its terminator, so the text is cut at the first null. Without a null
  // the whole text is kept.
  return ws.substr(0, ws.find(u'\0'));
}

// The nodes that carry the identity, with the queues that name them.
bool RemoveInstallation(const std::u16string& wsIdentity) {
  // The matching nodes are gathered first and removed last, after the queues that name them. The
  // result is false only when no node carries the identity.
  std::vector<std::u16string> nodes;
  for (const std::u16string& wsNode : zu::devtree::AllNodes()) {
    const std::u16string wsValue = ReadText(zu::devtree::NodeKey(wsNode), kGlobalIdentityValue);
    // The identity is compared without regard to case, and nodes without the value are passed
    // over.
    if (!wsValue.empty() && SameText(wsValue, wsIdentity)) nodes.push_back(wsNode);
  }
  if (nodes.empty()) return false;
  DWORD cbNeeded = 0, nReturned = 0;
  // The first call has no buffer and only asks for the size. If it is 0 there are no printers to
  // list, and the second call is skipped.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &cbNeeded, &nReturned);
  std::vector<BYTE> buffer(cbNeeded);
  std::vector<std::u16string> queues;
  if (cbNeeded != 0 && EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), cbNeeded, &cbNeeded, &nReturned)) {
    // The names point into the buffer, at level 5 as PRINTER_INFO_5W. They are copied out, so the
    // printers are removed from a finished list and not during the enumeration.
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    for (DWORD i = 0; i < nReturned; ++i)
      if (pInfo[i].pPrinterName) queues.emplace_back(pInfo[i].pPrinterName);
  }
  std::string message;
  for (const std::u16string& wsQueue : queues) {
    const std::u16string wsNode = QueueText(wsQueue, u"DeviceInstanceId");
    for (const std::u16string& n : nodes)
      if (!wsNode.empty() && SameText(n, wsNode)) zu::spool::RemovePrinterCommand(wsQueue, message);
  }
  for (const std::u16string& n : nodes) zu::devtree::RemoveNode(n);
  return true;
}

class CAssociation : public zu::com::ComObject<zu::com::Answer<IPNPXAssociation, IID_IPNPXAssociation>> {
 public:
  explicit CAssociation(std::u16string wsIdentity) : m_wsIdentity(std::move(wsIdentity)) {}
  // The installation follows on a thread of its own, after the device's delay.
  HRESULT STDMETHODCALLTYPE Associate(const WCHAR*) override {
    WSDDevice device;
    // The device is looked up at the time of the call, so one that has left the fixture since its
    // instance was made gives ERROR_NOT_FOUND.
    if (!FindWSDDevice(m_wsIdentity, device)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    if (device.bAssociateFails) return E_FAIL;
    auto job = std::make_unique<AssociateJob>();
    job->device = device;
    HANDLE h = CreateThread(nullptr, 0, AssociateThread, job.get(), 0, nullptr);
    if (h == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    // Ownership passes to the thread only once it exists. If CreateThread fails, the unique_ptr
    // still frees the job.
    job.release();
    std::lock_guard<std::mutex> guard(ThePending().lock);
    ThePending().handles.push_back(h);
    // Success means only that the installation has been started. A caller that needs its result
    // has to call WaitForAssociations first.
    return S_OK;
  }
  // Reports success and leaves the node and queue in place; Delete is what removes them.
  HRESULT STDMETHODCALLTYPE Unassociate(const WCHAR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Delete(const WCHAR*) override {
    WSDDevice device;
    // A device no longer in the fixture doesn't stop the deletion, so its installation can still
    // be removed afterwards.
    if (FindWSDDevice(m_wsIdentity, device) && device.bDeleteFails) return E_FAIL;
    // Waits for the pending associations of all devices. Otherwise a thread still in its delay
    // could make the node and queue just after they were looked for and removed.
    WaitForAssociations();
    return RemoveInstallation(m_wsIdentity) ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }

 private:
  std::u16string m_wsIdentity;
};

// ---- function instances of WSD devices ------------------------------------------------------------------------

class CDeviceStore : public CReadOnlyStore {
 public:
  explicit CDeviceStore(WSDDevice device) : m_Device(std::move(device)) {}
  // A key that is unknown, or whose field is empty, gives S_OK with an empty variant, so callers
  // must look at the type and not only at the result.
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override {
    if (pv == nullptr) return E_INVALIDARG;
    PropVariantInit(pv);
    if (key == PKEY_PNPX_GlobalIdentity) return TextValue(m_Device.wsIdentity, pv);
    if (key == PKEY_Device_FriendlyName && !m_Device.wsFriendlyName.empty())
      return TextValue(m_Device.wsFriendlyName, pv);
    if (key == PKEY_PNPX_SerialNumber && !m_Device.wsSerialNumber.empty())
      return TextValue(m_Device.wsSerialNumber, pv);
    if (key == PKEY_PNPX_Types && !m_Device.types.empty()) return ListValue(m_Device.types, pv);
    // The fixture holds one address, but the property is a list, so it is returned as a list of
    // one.
    if (key == PKEY_PNPX_IpAddress && !m_Device.wsAddress.empty()) return ListValue({m_Device.wsAddress}, pv);
    return S_OK;
  }

 private:
  WSDDevice m_Device;
};

class CDeviceInstance : public CInstanceBase {
 public:
  // The base is initialized before m_Device, so the identity is read before the device is moved
  // from.
  explicit CDeviceInstance(WSDDevice device)
      : CInstanceBase(FCTN_CATEGORY_WSDISCOVERY, device.wsIdentity), m_Device(std::move(device)) {}
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID guidService, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(guidService, CLSID_PNPXAssociation)) return E_NOINTERFACE;
    // The new association keeps only the identity and holds no reference to this instance, so it
    // can outlive it.
    return NewAssociation(m_Device.wsIdentity, riid, ppv);
  }
  // Each call makes a new store with its own copy of the device. The caller owns the reference.
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** ppStore) override {
    if (ppStore == nullptr) return E_INVALIDARG;
    *ppStore = new (std::nothrow) CDeviceStore(m_Device);
    return *ppStore ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetCategory(WCHAR** ppszCategory, WCHAR** ppszSubCategory) override {
    if (ppszCategory == nullptr || ppszSubCategory == nullptr) return E_INVALIDARG;
    *ppszCategory = TaskMemCopy(FCTN_CATEGORY_WSDISCOVERY);
    *ppszSubCategory = nullptr;
    return *ppszCategory ? S_OK : E_OUTOFMEMORY;
  }

 private:
  WSDDevice m_Device;
};

// ---- the mutable collection -----------------------------------------------------------------------------------

std::u16string IdOf(IFunctionInstance* p) {
  // GetID hands over a string in task memory, which is freed here once copied. CoTaskMemFree
  // accepts null, so a failed call needs no case of its own and gives an empty text.
  WCHAR* psz = nullptr;
  std::u16string ws;
  if (SUCCEEDED(p->GetID(&psz)) && psz != nullptr) ws = psz;
  CoTaskMemFree(psz);
  return ws;
}

class CInstanceCollection
    : public zu::com::ComObject<zu::com::Answer<IFunctionInstanceCollection, IID_IFunctionInstanceCollection>> {
 public:
  ~CInstanceCollection() override { DeleteAll(); }
  HRESULT STDMETHODCALLTYPE GetCount(DWORD* pdw) override {
    if (pdw == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_Lock);
    *pdw = static_cast<DWORD>(m_Items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Get(const WCHAR* pszIdentity, DWORD* pdwIndex, IFunctionInstance** pp) override {
    if (pszIdentity == nullptr || pdwIndex == nullptr || pp == nullptr) return E_INVALIDARG;
    *pp = nullptr;
    std::lock_guard<std::mutex> guard(m_Lock);
    for (size_t i = 0; i < m_Items.size(); ++i) {
      // The comparison is exact, case included, unlike the identity lookups in the fixture. With
      // duplicates the lowest index wins.
      if (IdOf(m_Items[i]) != pszIdentity) continue;
      *pdwIndex = static_cast<DWORD>(i);
      *pp = m_Items[i];
      (*pp)->AddRef();
      return S_OK;
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE Item(DWORD dwIndex, IFunctionInstance** pp) override {
    if (pp == nullptr) return E_INVALIDARG;
    *pp = nullptr;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (dwIndex >= m_Items.size()) return E_INVALIDARG;
    *pp = m_Items[dwIndex];
    (*pp)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Add(IFunctionInstance* p) override {
    if (p == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_Lock);
    p->AddRef();
    m_Items.push_back(p);
    return S_OK;
  }
  // The collection's own reference passes to the caller, hence neither AddRef nor Release. Later
  // items move down by one index, as they do after Delete.
  HRESULT STDMETHODCALLTYPE Remove(DWORD dwIndex, IFunctionInstance** pp) override {
    if (pp == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (dwIndex >= m_Items.size()) return E_INVALIDARG;
    *pp = m_Items[dwIndex];
    m_Items.erase(m_Items.begin() + dwIndex);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Delete(DWORD dwIndex) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (dwIndex >= m_Items.size()) return E_INVALIDARG;
    m_Items[dwIndex]->Release();
    m_Items.erase(m_Items.begin() + dwIndex);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DeleteAll() override {
    std::lock_guard<std::mutex> guard(m_Lock);
    for (IFunctionInstance* p : m_Items) p->Release();
    m_Items.clear();
    return S_OK;
  }

 private:
  std::mutex m_Lock;
  // Holds one reference for each entry. Add doesn't look for duplicates, so the same instance may
  // stand here twice with two references.
  std::vector<IFunctionInstance*> m_Items;
};

// ---- queries ------------------------------------------------------------------------------------------------

class CQuery : public zu::com::ComObject<
                   zu::com::Answer<IFunctionInstanceCollectionQuery, IID_IFunctionInstanceCollectionQuery>> {
 public:
  // The receiver decides how Execute works: with null it returns a collection directly, otherwise
  // it reports from a thread.
  CQuery(std::u16string wsCategory, IFunctionDiscoveryNotification* pNotify, FDQUERYCONTEXT context)
      : m_wsCategory(std::move(wsCategory)), m_pNotify(pNotify), m_Context(context) {
    if (m_pNotify) m_pNotify->AddRef();
  }
  // No report reaches the receiver once its query is gone.
  ~CQuery() override {
    // The report threads hold a plain pointer to this query, and this wait is what keeps it valid
    // for them. The last Release must therefore not come from inside a callback, or the thread
    // would wait for itself.
    for (HANDLE h : m_Threads) {
      WaitForSingleObject(h, INFINITE);
      CloseHandle(h);
    }
    // Only after the wait, since the threads call through this pointer until they end.
    if (m_pNotify) m_pNotify->Release();
  }
  HRESULT STDMETHODCALLTYPE AddQueryConstraint(const WCHAR* pszName, const WCHAR* pszValue) override {
    if (pszName == nullptr || pszValue == nullptr || *pszName == 0) return E_INVALIDARG;
    // The name isn't checked here. One that Matches doesn't know is accepted now and later makes
    // the query find nothing.
    m_Constraints.emplace_back(pszName, pszValue);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddPropertyConstraint(REFPROPERTYKEY, const PROPVARIANT*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Execute(IFunctionInstanceCollection** ppCollection) override {
    {
      // The query is recorded before anything can fail, so one that finds nothing or returns an
      // error appears in the log too. The block ends the lock before the fixture is read.
      std::lock_guard<std::mutex> guard(TheLog().lock);
      TheLog().queries.push_back({m_wsCategory, m_Constraints});
    }
    // The devices are chosen on the caller's thread. A later change to the fixture or the
    // constraints doesn't alter what the report thread delivers.
    std::vector<WSDDevice> found = Matches();
    if (m_pNotify == nullptr) {
      if (ppCollection == nullptr) return E_INVALIDARG;
      auto* pCollection = new (std::nothrow) CInstanceCollection;
      if (pCollection == nullptr) return E_OUTOFMEMORY;
      for (WSDDevice& d : found) {
        auto* p = new (std::nothrow) CDeviceInstance(std::move(d));
        // A device whose instance can't be allocated is left out, and the others are still
        // returned.
        if (p == nullptr) continue;
        pCollection->Add(p);
        // Add took a reference of its own, so the one from creation is dropped and the collection
        // alone keeps the instance.
        p->Release();
      }
      *ppCollection = pCollection;
      return S_OK;
    }
    if (ppCollection) *ppCollection = nullptr;
    auto job = std::make_unique<Report>();
    job->pQuery = this;
    job->found = std::move(found);
    HANDLE h = CreateThread(nullptr, 0, ReportThread, job.get(), 0, nullptr);
    if (h == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    job.release();
    m_Threads.push_back(h);
    // Tells the caller that results come through the receiver. The thread is already running, so
    // the first callbacks may arrive before this returns.
    return E_PENDING;
  }

 private:
  struct Report {
    // Not counted as a reference; the wait in the destructor keeps it valid.
    CQuery* pQuery;
    std::vector<WSDDevice> found;
  };

  static DWORD WINAPI ReportThread(LPVOID pv) {
    std::unique_ptr<Report> job(static_cast<Report*>(pv));
    CQuery* q = job->pQuery;
    for (WSDDevice& d : job->found) {
      auto* p = new (std::nothrow) CDeviceInstance(std::move(d));
      if (p == nullptr) {
        q->m_pNotify->OnError(E_OUTOFMEMORY, q->m_Context, FCTN_CATEGORY_WSDISCOVERY);
        continue;
      }
      q->m_pNotify->OnUpdate(QUA_ADD, q->m_Context, p);
      // The receiver has to take its own reference during OnUpdate if it wants to keep the
      // instance.
      p->Release();
    }
    // Sent once, after the last device, even when nothing matched or an instance couldn't be
    // allocated, so a receiver can rely on it to stop waiting.
    q->m_pNotify->OnEvent(FD_EVENTID_SEARCHCOMPLETE, q->m_Context, FCTN_CATEGORY_WSDISCOVERY);
    return 0;
  }

  // Every constraint must hold, so a query without constraints matches every device, and a name
  // other than the two known here matches none.
  bool Matches(const WSDDevice& d) const {
    for (const auto& [name, value] : m_Constraints) {
      if (name == FD_QUERYCONSTRAINT_PROVIDERINSTANCEID) {
        if (!SameText(value, d.wsIdentity)) return false;
      } else if (name == WSD_QUERYCONSTRAINT_REMOTEADDRESS) {
        // A device without an address can't match, since its endpoint would have no host.
        if (d.wsAddress.empty() || !SameText(value, Endpoint(d.wsAddress))) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  std::vector<WSDDevice> Matches() const {
    std::vector<WSDDevice> found;
    // Any other category gives an empty result and no error.
    if (m_wsCategory != FCTN_CATEGORY_WSDISCOVERY) return found;
    for (WSDDevice& d : WSDDevices())
      if (Matches(d)) found.push_back(std::move(d));
    return found;
  }

  std::u16string m_wsCategory;
  IFunctionDiscoveryNotification* m_pNotify;
  FDQUERYCONTEXT m_Context;
  std::vector<std::pair<std::u16string, std::u16string>> m_Constraints;
  std::vector<HANDLE> m_Threads;
};

class CAssociationProvider
    : public zu::com::ComObject<
          zu::com::Answer<IFunctionDiscoveryServiceProvider, IID_IFunctionDiscoveryServiceProvider>> {
 public:
  // The identity is what follows "//" in the instance's identifier.
  HRESULT STDMETHODCALLTYPE Initialize(IFunctionInstance* pInstance, REFIID riid, void** ppv) override {
    if (pInstance == nullptr || ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    const std::u16string wsId = IdOf(pInstance);
    const size_t n = wsId.find(u"//");
    // The part after the first "//" must not be empty: "a//urn:uuid:12ab" gives "urn:uuid:12ab",
    // while "a//" is refused. Any further slash is turned down by IsIdentity in NewAssociation.
    if (n == std::u16string::npos || n + 2 >= wsId.size()) return E_INVALIDARG;
    return NewAssociation(wsId.substr(n + 2), riid, ppv);
  }
};

template <class T>
HRESULT Create(REFIID riid, void** ppv) {
  // The object starts with one reference and QueryInterface adds the caller's. The Release below
  // leaves the caller as sole owner, or destroys the object if the interface isn't supported.
  T* p = new (std::nothrow) T;
  if (p == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = p->QueryInterface(riid, ppv);
  p->Release();
  return hr;
}

}  // namespace

// Expects an initialized variant. The type is set only after the copy succeeds, so on failure the
// variant still counts as empty.
HRESULT TextValue(const std::u16string& wsText, PROPVARIANT* pv) {
  pv->pwszVal = TaskMemCopy(wsText);
  if (pv->pwszVal == nullptr) return E_OUTOFMEMORY;
  pv->vt = VT_LPWSTR;
  return S_OK;
}

HRESULT ListValue(const std::vector<std::u16string>& texts, PROPVARIANT* pv) {
  // The extra byte keeps the request above zero for an empty list.
  auto** pElems = static_cast<LPWSTR*>(CoTaskMemAlloc(texts.size() * sizeof(LPWSTR) + 1));
  if (pElems == nullptr) return E_OUTOFMEMORY;
  pv->vt = VT_VECTOR | VT_LPWSTR;
  // Counts only the strings already copied. If the third copy fails the count is 2, and
  // PropVariantClear frees those two and the array. The type is set before the loop for the same
  // reason.
  pv->calpwstr.cElems = 0;
  pv->calpwstr.pElems = pElems;
  for (const std::u16string& ws : texts) {
    pElems[pv->calpwstr.cElems] = TaskMemCopy(ws);
    if (pElems[pv->calpwstr.cElems] == nullptr) {
      PropVariantClear(pv);
      return E_OUTOFMEMORY;
    }
    ++pv->calpwstr.cElems;
  }
  return S_OK;
}

IFunctionInstanceCollection* NewInstanceCollection() {
  return new (std::nothrow) CInstanceCollection;
}

IFunctionInstanceCollectionQuery* NewQuery(const std::u16string& wsCategory, IFunctionDiscoveryNotification* pNotify,
                                           FDQUERYCONTEXT context) {
  return new (std::nothrow) CQuery(wsCategory, pNotify, context);
}

HRESULT NewAssociation(const std::u16string& wsIdentity, REFIID riid, void** ppv) {
  // Checked here for both ways in, from a device instance and from the registered provider class.
  if (!IsIdentity(wsIdentity)) return E_INVALIDARG;
  auto* p = new (std::nothrow) CAssociation(wsIdentity);
  if (p == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = p->QueryInterface(riid, ppv);
  p->Release();
  return hr;
}

void RegisterWSDClasses() {
  static std::once_flag s_once;
  // Later calls do nothing, and a call that overlaps the first returns only when the classes are
  // registered.
  std::call_once(s_once, [] {
    zu::com::RegisterClassInstances(CLSID_PNPXAssociation, Create<CAssociationProvider>);
    zu::com::RegisterClassInstances(CLSID_FunctionInstanceCollection, Create<CInstanceCollection>);
  });
}

DWORD AddWSDDevice(const WSDDevice& d) {
  if (!IsIdentity(d.wsIdentity)) return ERROR_INVALID_PARAMETER;
  HKEY hKey = nullptr;
  const std::u16string wsKey = std::u16string(kWSDFixtureKey) + u"\\" + d.wsIdentity;
  // An existing key is opened, so adding a known identity again overwrites its values.
  DWORD e = static_cast<DWORD>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_WRITE, nullptr, &hKey, nullptr));
  if (e != ERROR_SUCCESS) return e;
  const std::pair<const WCHAR*, const std::u16string*> texts[] = {{u"Address", &d.wsAddress},
                                                                   {u"FriendlyName", &d.wsFriendlyName},
                                                                   {u"SerialNumber", &d.wsSerialNumber},
                                                                   {u"HardwareID", &d.wsHardwareId},
                                                                   {u"Driver", &d.wsDriver}};
  for (const auto& [pszName, pValue] : texts)
    if (e == ERROR_SUCCESS) e = WriteText(hKey, pszName, *pValue);
  if (e == ERROR_SUCCESS) e = WriteList(hKey, u"Types", d.types);
  if (e == ERROR_SUCCESS) e = WriteDword(hKey, u"AssociateDelay", d.dwAssociateDelayMs);
  if (e == ERROR_SUCCESS) e = WriteDword(hKey, u"AssociateFails", d.bAssociateFails ? 1 : 0);
  if (e == ERROR_SUCCESS) e = WriteDword(hKey, u"DeleteFails", d.bDeleteFails ? 1 : 0);
  RegCloseKey(hKey);
  return e;
}

DWORD RemoveWSDDevice(const std::u16string& wsIdentity) {
  // The whole tree under the path is deleted, so an empty identity or one with a backslash must
  // not get through: it would point at a key other than one device's.
  if (!IsIdentity(wsIdentity)) return ERROR_INVALID_PARAMETER;
  return static_cast<DWORD>(
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::u16string(kWSDFixtureKey) + u"\\" + wsIdentity).c_str()));
}

// Leaves device untouched when nothing matches. The identity it fills in has the spelling of the
// key, which may differ in case from the one asked for.
bool FindWSDDevice(const std::u16string& wsIdentity, WSDDevice& device) {
  for (const std::u16string& wsName : FixtureKeys()) {
    if (!SameText(wsName, wsIdentity)) continue;
    device = ReadDevice(wsName);
    return true;
  }
  return false;
}

std::vector<WSDDevice> WSDDevices() {
  std::vector<WSDDevice> devices;
  for (const std::u16string& wsName : FixtureKeys()) devices.push_back(ReadDevice(wsName));
  return devices;
}

std::u16string WSDNodeId(const std::u16string& wsIdentity) {
  return u"SWD\\DAFWSDPROVIDER\\" + Uuid(wsIdentity);
}

void WaitForAssociations() {
  std::vector<HANDLE> handles;
  {
    std::lock_guard<std::mutex> guard(ThePending().lock);
    // The handles are taken out under the lock and waited for outside it, so Associate can still
    // add new ones meanwhile. Those are left for the next call.
    handles.swap(ThePending().handles);
  }
  for (HANDLE h : handles) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}

std::vector<ExecutedQuery> ExecutedQueries() {
  // The list is copied under the lock, so the caller's copy isn't affected by later queries.
  std::lock_guard<std::mutex> guard(TheLog().lock);
  return TheLog().queries;
}

void ClearExecutedQueries() {
  std::lock_guard<std::mutex> guard(TheLog().lock);
  TheLog().queries.clear();
}

}  // namespace zu::fd
