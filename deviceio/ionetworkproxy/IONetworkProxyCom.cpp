/*
 * Carries a connection's traffic through a COM communication server, or through a direct network
 * connection when the server object cannot be created. Initialize stores the target and starts the
 * server, which leaves a cookie in COM's global interface table. Each later operation turns that
 * cookie into an interface pointer, makes its call and releases the pointer, so Initialize has to
 * come first. Parameters and answers of a transfer travel in records with fixed byte offsets,
 * which must match what the server expects. Once a fallback is in use, the same public methods
 * forward to it instead.
 */
#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "deviceio/IONetwork/IONetwork.h"
#include "deviceio/IONetwork/IOSecure.h"
#include "deviceio/ionetworkproxy/NavigateCallbacks.h"
#include "deviceio/ionetworkproxy/ProxyRecords.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/LinkwrightConfig.h"
#include "foundation/utils/NetUtil.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IONetworkProxyCom);

namespace ZuIOStack {
namespace {

using LinkwrightComLib::ICommunication;

// Shared by all connections of the process. Each mode has its own cached text, so switching the
// mode cannot return the server configured for the other.
struct ProcessState {
  std::mutex lock;
  bool bPortMonitorMode = false;
  std::u16string wsCommunicationObj;
  std::u16string wsPortMonitorCommunicationObj;
};

ProcessState& Process() {
  // Never deleted, so connections that are destroyed or started during static destruction still
  // find a valid lock.
  static ProcessState* const s_pState = new ProcessState;
  return *s_pState;
}

// The configured server of the key in effect, read once per process (again while it is empty).
std::u16string ConfiguredObject() {
  ProcessState& s = Process();
  // Held over both the choice of key and the use of its cached text, so the mode cannot change
  // between the two.
  std::lock_guard<std::mutex> guard(s.lock);
  const WCHAR* pszKey = s.bPortMonitorMode ? u"PortMonitorCommunicationObj" : u"CommunicationObj";
  return ZuUtils::ReadLinkwrightValue(pszKey, s.bPortMonitorMode ? s.wsPortMonitorCommunicationObj
                                                                 : s.wsCommunicationObj);
}

// Keeps the low 32 bits, which are the significant ones of a Windows handle even in a 64-bit
// process.
DWORD HandleValue(HANDLE h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)); }

}  // namespace

// Affects servers started afterwards; a connection whose server has already started keeps the one
// it has.
void CIONetworkProxyCom::SetPortMonitorMode() {
  std::lock_guard<std::mutex> guard(Process().lock);
  Process().bPortMonitorMode = true;
}

bool CIONetworkProxyCom::GetPortMonitorMode() {
  std::lock_guard<std::mutex> guard(Process().lock);
  return Process().bPortMonitorMode;
}

CIONetworkProxyCom::CIONetworkProxyCom(bool bSecure)
    : CIOCommon(kDefaultTimeout, kDefaultTimeout, kDefaultTimeout), m_bSecure(bSecure) {
  InitializeCriticalSection(&m_IOLock);
}

CIONetworkProxyCom::~CIONetworkProxyCom() {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"IONetworkProxyCom - ShutdownSocketServer");
  if (m_hManualEvent) CloseHandle(m_hManualEvent);
  if (m_hAutoEvent) CloseHandle(m_hAutoEvent);
  // The table holds its own reference to the server until the cookie is revoked; skipping this
  // would keep the server object alive after the connection is gone.
  if (m_dwInterfaceCookie != 0) {
    HRESULT hr = S_OK;
    if (IGlobalInterfaceTable* pTable = zu::com::CreateStdGlobalInterfaceTable(hr)) {
      pTable->RevokeInterfaceFromGlobal(m_dwInterfaceCookie);
      pTable->Release();
    }
    m_dwInterfaceCookie = 0;
  }
  // Gives back the reference that BuildFallback added.
  if (m_pFallback) m_pFallback->Dispose();
  m_pFallback = nullptr;
  DeleteCriticalSection(&m_IOLock);
}

// An IPv6 host needs brackets to keep its own colons apart from the port's: "::1" with port "443"
// becomes "[::1]:443". Family 23 is the value Init sets for IPv6.
std::u16string CIONetworkProxyCom::HostAndPort() const {
  const std::u16string wsHost = m_usAddressFamily == 23 ? u"[" + m_wsHost + u"]" : m_wsHost;
  return wsHost + u":" + m_wsPort;
}

// Repeats the initialisation, from the device and its accepted function types if there is one,
// otherwise from host and port. The copy begins with the default timeouts, has to be opened
// itself, and is returned with one reference.
IDeviceConnection* CIONetworkProxyCom::Clone(bool bSecure) {
  auto* pCopy = new (std::nothrow) CIONetworkProxyCom(bSecure);
  if (pCopy == nullptr) return nullptr;
  const HRESULT hr = m_pDeviceObject ? pCopy->Initialize(m_pDeviceObject, m_ServiceTypes)
                                     : pCopy->Initialize(HostAndPort().c_str());
  if (FAILED(hr)) {
    // No reference has been added yet, so the copy is deleted directly and not disposed.
    delete pCopy;
    return nullptr;
  }
  pCopy->AddRef();
  return pCopy;
}

// Clearing the device makes Clone and BuildFallback work from the address. A null address becomes
// an empty one, which Init refuses.
HRESULT CIONetworkProxyCom::Initialize(LPCWSTR pszAddress, bool bFlag) {
  m_bHTTP = bFlag;
  m_pDevice = nullptr;
  m_pDeviceObject = nullptr;
  return Init(pszAddress ? std::u16string(pszAddress) : std::u16string());
}

HRESULT CIONetworkProxyCom::Initialize(LPCWSTR pszAddress) { return Initialize(pszAddress, true); }

HRESULT CIONetworkProxyCom::Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) {
  return Initialize(pDevice, serviceTypes, true);
}

// Binds to a device, which needs a network side, a serial number and at least one of the requested
// functions. Host and port are not set here; they are filled from the server's answer in Open.
HRESULT CIONetworkProxyCom::Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes,
                                       bool bHTTP) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIONetworkProxyCom::Initialize");
  m_bHTTP = bHTTP;
  ZuDeviceManager::INetworkDevice* pNetwork = nullptr;
  if (pDevice == nullptr || FAILED(pDevice->GetNetworkDevice(&pNetwork)) || pNetwork == nullptr)
    return zuLog.SetResult(IOError_Fail);
  m_wsSerialNumber = pDevice->GetSerialNumber();
  if (m_wsSerialNumber.empty()) return zuLog.SetResult(IOError_Fail);
  m_ServiceTypes.clear();
  // Functions the device lacks are dropped silently. Asking for fax and scan on a device with fax
  // alone binds to fax; asking for scan alone fails below.
  for (DWORD dwType : serviceTypes) {
    ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
    if (SUCCEEDED(pDevice->GetFunction(dwType, &pFunction)) && pFunction) m_ServiceTypes.push_back(dwType);
  }
  if (m_ServiceTypes.empty()) return zuLog.SetResult(IOError_Fail);
  // Has to be stored before the server is started, because BuildFallback reads the device and the
  // function types.
  m_pDevice = pNetwork;
  m_pDeviceObject = pDevice;
  // The server finds the device itself and reports its address at Open.
  if (!StartSocketServer()) {
    ZU_LOG(ZuLogging::kLogError, u"Could not start socket server");
    return zuLog.SetResult(IOError_Fail);
  }
  return 0;
}

HRESULT CIONetworkProxyCom::Init(const std::u16string& wsAddress) {
  ZU_LOG_FUNCTION_ARGS(u"ZuIOStack::CIONetworkProxyCom::Init", u"%s", wsAddress.c_str());
  if (wsAddress.empty()) return zuLog.SetResult(IOError_Fail);
  std::u16string wsHost, wsPort;
  if (!ZuUtils::CNetworkUtils::SplitHostAndPort(wsAddress, wsHost, wsPort)) return zuLog.SetResult(IOError_Fail);
  m_wsHost = wsHost;
  // Without a port in the address, the default of the scheme applies: 443 when secure, 80
  // otherwise.
  m_wsPort = wsPort.empty() ? (m_bSecure ? u"443" : u"80") : wsPort;
  m_wsServiceAddress = wsAddress;
  m_usAddressFamily = ZuUtils::CNetworkUtils::IsIPv6Address(m_wsHost) ? 23 : 2;
  if (!StartSocketServer()) {
    ZU_LOG(ZuLogging::kLogError, u"Could not start socket server");
    return zuLog.SetResult(IOError_Fail);
  }
  return 0;
}

// Once the server has accepted a record, further calls return true and send nothing. Only a server
// object that cannot be created leads to the fallback; a failed registration or a refused record
// makes the start fail.
bool CIONetworkProxyCom::StartSocketServer() {
  if (m_bServerStarted) return true;
  const std::u16string wsObject = ConfiguredObject();
  CLSID clsid = LinkwrightComLib::CLSID_Communication;
  // Without a configured server the built-in class ID stays. A text that yields no class ID skips
  // the creation and so ends in the fallback too.
  HRESULT hr = wsObject.empty() ? S_OK : zu::com::ClassIdFromText(wsObject.c_str(), &clsid);
  ICommunication* pServer = nullptr;
  if (SUCCEEDED(hr))
    hr = zu::com::CreateRunningObject(clsid, LinkwrightComLib::IID_ICommunication, reinterpret_cast<void**>(&pServer));
  bool bResult = false;
  if (FAILED(hr) || pServer == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Failed to create discovery interface instance hr=0x%08X",
                  hr);
    bResult = BuildFallback();
  } else {
    IGlobalInterfaceTable* pTable = zu::com::CreateStdGlobalInterfaceTable(hr);
    if (pTable) {
      // A cookie can remain from an earlier start whose record the server refused. Overwriting it
      // without revoking would leave that registration in the table for good.
      if (m_dwInterfaceCookie != 0) pTable->RevokeInterfaceFromGlobal(m_dwInterfaceCookie);
      m_dwInterfaceCookie = 0;
      hr = pTable->RegisterInterfaceInGlobal(pServer, LinkwrightComLib::IID_ICommunication, &m_dwInterfaceCookie);
      pTable->Release();
    }
    // The table now has its own reference, so the local one can go whether or not the registration
    // succeeded.
    pServer->Release();
    if (FAILED(hr) || m_dwInterfaceCookie == 0) {
      m_dwInterfaceCookie = 0;
      ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Failed to register discovery interface hr=0x%08X", hr);
      return false;
    }
    bResult = InitializeSocketServer();
    if (!bResult) ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Failed to initialize socket server");
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"IONetworkProxyCom - StartSocketServer returning %s",
                bResult ? u"TRUE" : u"FALSE");
  return bResult;
}

// Replaces any earlier fallback. The new one is stored before it is initialised, so even after a
// failure the destructor or the next call here disposes of it.
bool CIONetworkProxyCom::BuildFallback() {
  if (m_pFallback) m_pFallback->Dispose();
  m_pFallback = nullptr;
  CIONetwork* pFallback = m_bSecure ? new (std::nothrow) CIOSecureNetwork() : new (std::nothrow) CIONetwork();
  if (pFallback == nullptr) return false;
  pFallback->AddRef();
  m_pFallback = pFallback;
  // IOError_Fail stands for "not tried" when there is no device, which sends the code on to the
  // address. The address is also the second try when binding to the device fails.
  HRESULT hr = m_pDeviceObject ? pFallback->Initialize(m_pDeviceObject, m_ServiceTypes) : IOError_Fail;
  if (FAILED(hr)) hr = pFallback->Initialize(HostAndPort().c_str());
  // The setters forward only to a fallback that exists, so values set before this point have to be
  // copied here.
  pFallback->SetOpenTimeout(m_ulOpenTimeout);
  pFallback->SetReadTimeout(m_ulReadTimeout);
  pFallback->SetWriteTimeout(m_ulWriteTimeout);
  pFallback->SetReadWaitInterval(m_ulReadWaitInterval);
  pFallback->SetWriteWaitInterval(m_ulWriteWaitInterval);
  return SUCCEEDED(hr);
}

// Describes this connection to the server in one record. The events are created once and kept for
// a repeated attempt; the destructor closes them.
bool CIONetworkProxyCom::InitializeSocketServer() {
  if (m_hManualEvent == nullptr) m_hManualEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_hManualEvent == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Failed to create event. Error: %d", GetLastError());
    return false;
  }
  if (m_hAutoEvent == nullptr) m_hAutoEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CServerRecord record;
  // Handle values have a meaning only within their own process, so the process ID travels with the
  // two events.
  record.PutU32(0, GetCurrentProcessId());
  record.PutU32(8, HandleValue(m_hAutoEvent));
  record.PutU32(12, HandleValue(m_hManualEvent));
  // Every slot is written: with two types, offsets 24 and 28 hold them and the slots from 32 on
  // hold 0xFFFFFFFF. Types beyond kMaxServiceTypes are not sent.
  for (size_t i = 0; i < kMaxServiceTypes; ++i)
    record.PutU32(24 + 4 * i, i < m_ServiceTypes.size() ? m_ServiceTypes[i] : 0xFFFFFFFFu);
  // A connection newly bound to a device sends empty host and port texts and is identified by its
  // serial number; one made from an address has host and port instead.
  record.PutText(88, m_wsHost);
  record.PutText(96, m_wsPort);
  record.PutText(128, m_wsSerialNumber);
  record.PutBool(136, m_bHTTP);
  record.PutBool(138, m_bSecure);
  HRESULT hr = S_OK;
  ICommunication* pServer = GetInterface(u"InitializeSocketServer", hr);
  if (pServer == nullptr) return false;
  hr = pServer->InitializeSocketServer(record.Bytes());
  pServer->Release();
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - InitializeSocketServer exception, error = 0x%08X", hr);
    return false;
  }
  // Set only after the server has accepted the record, so a failed start can be tried again.
  m_bServerStarted = true;
  return true;
}

// Fetches the pointer anew for each operation, since a COM pointer is valid only in its own
// apartment and callers may run on different threads. The caller owns the returned reference and
// must release it; on null, hr holds the reason if the table gave one.
ICommunication* CIONetworkProxyCom::GetInterface(const char16_t* pszOperation, HRESULT& hr) {
  // Without a cookie nothing below changes this, so the missing registration is reported as a
  // failure.
  hr = E_FAIL;
  ICommunication* pServer = nullptr;
  if (m_dwInterfaceCookie != 0) {
    if (IGlobalInterfaceTable* pTable = zu::com::CreateStdGlobalInterfaceTable(hr)) {
      hr = pTable->GetInterfaceFromGlobal(m_dwInterfaceCookie, LinkwrightComLib::IID_ICommunication,
                                          reinterpret_cast<void**>(&pServer));
      pTable->Release();
    }
  }
  if (FAILED(hr) || pServer == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - %s failed to get the communication interface, HR = 0x%08X",
                  pszOperation, hr);
    return nullptr;
  }
  return pServer;
}

bool CIONetworkProxyCom::IsHTTPCapable() {
  if (UseFallback()) return m_pFallback->IsHTTPCapable();
  HRESULT hr = S_OK;
  ICommunication* pServer = GetInterface(u"IsOpen", hr);
  if (pServer == nullptr) return false;
  hr = pServer->IsHTTPCapable();
  pServer->Release();
  if (FAILED(hr)) ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - IsOpen exception, Error = 0x%08X", hr);
  // S_FALSE is a success code as well but means no, so SUCCEEDED would be the wrong test here.
  return hr == S_OK;
}

// An unavailable interface and a failed call both read as not open; the difference shows only in
// the log.
bool CIONetworkProxyCom::IsOpen() {
  if (UseFallback()) return m_pFallback->IsOpen();
  HRESULT hr = S_OK;
  ICommunication* pServer = GetInterface(u"IsOpen", hr);
  if (pServer == nullptr) return false;
  hr = pServer->IsOpen();
  pServer->Release();
  if (FAILED(hr)) ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - IsOpen exception, Error = 0x%08X", hr);
  return hr == S_OK;
}

HRESULT CIONetworkProxyCom::Open(ZuUtils::IProgress* pProgress) {
  if (UseFallback()) return m_pFallback->Open(pProgress);
  HRESULT hr = S_OK;
  ICommunication* pServer = GetInterface(u"Open", hr);
  if (pServer == nullptr) return IOError_Fail;
  // Lives on the stack, so it is valid for the server only until this method returns.
  CIOProgressWrapper wrapper(pProgress);
  BSTR bstrServiceAddress = nullptr, bstrHost = nullptr, bstrPort = nullptr;
  ULONG ulResult = 0;
  hr = pServer->Open(m_ulOpenTimeout, &bstrServiceAddress, &bstrHost, &bstrPort, &ulResult, &wrapper);
  pServer->Release();
  // Takes the length from the BSTR itself; a null BSTR is a legal empty string.
  const auto text = [](BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); };
  // The server's answer replaces the address given to Initialize. After a failure the former
  // address stays.
  if (SUCCEEDED(hr)) {
    m_wsServiceAddress = text(bstrServiceAddress);
    m_wsHost = text(bstrHost);
    m_wsPort = text(bstrPort);
  }
  // Out strings belong to the caller, so they are freed on both paths; SysFreeString accepts null.
  SysFreeString(bstrServiceAddress);
  SysFreeString(bstrHost);
  SysFreeString(bstrPort);
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Open exception, Error = 0x%08X", hr);
    return IOError_Fail;
  }
  return 0;
}

// The cookie and m_bServerStarted stay as they are, so closing does not undo Initialize.
HRESULT CIONetworkProxyCom::Close() {
  if (UseFallback()) return m_pFallback->Close();
  HRESULT hr = S_OK;
  ICommunication* pServer = GetInterface(u"Close", hr);
  if (pServer == nullptr) return IOError_Fail;
  ULONG ulResult = 0;
  hr = pServer->Close(&ulResult);
  pServer->Release();
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Close exception, Error = 0x%08X", hr);
    return IOError_Fail;
  }
  return 0;
}

HRESULT CIONetworkProxyCom::Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead,
                                 ZuUtils::IProgress* pProgress) {
  // Held for the whole transfer, so a Write on another thread waits until this read ends, at worst
  // for its full timeout. Open and Close do not take this lock.
  EnterCriticalSection(&m_IOLock);
  const HRESULT hr = UseFallback() ? m_pFallback->Read(pBuffer, ulSize, pulBytesRead, pProgress)
                                   : ReadFromServer(pBuffer, ulSize, pulBytesRead, pProgress);
  LeaveCriticalSection(&m_IOLock);
  return hr;
}

HRESULT CIONetworkProxyCom::Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                                  ZuUtils::IProgress* pProgress) {
  EnterCriticalSection(&m_IOLock);
  const HRESULT hr = UseFallback() ? m_pFallback->Write(pBuffer, ulSize, pulBytesWritten, pProgress)
                                   : WriteToServer(pBuffer, ulSize, pulBytesWritten, pProgress);
  LeaveCriticalSection(&m_IOLock);
  return hr;
}

// The request puts timeout, wait interval and size at offsets 40, 48 and 68; the answer brings the
// count at 56 and the data as a byte array. Fewer bytes than asked for still count as success.
HRESULT CIONetworkProxyCom::ReadFromServer(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead,
                                           ZuUtils::IProgress* pProgress) {
  // Cleared first, so every failing path below reports no bytes.
  if (pulBytesRead) *pulBytesRead = 0;
  // Guards the addition below: a size of 0xFFFFFFFF would wrap round to kIORecordBase - 1 and give
  // a record too small for its own fields.
  if (ulSize > 0xFFFFFFFFu - kIORecordBase) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Invalid sizeInBytes for HeapAlloc.");
    return IOError_Fail;
  }
  CIORecord record(ulSize + kIORecordBase);
  if (!record.Bytes()) return IOError_Fail;
  record.PutU32(40, m_ulReadTimeout);
  record.PutU32(48, m_ulReadWaitInterval);
  record.PutU32(68, ulSize);
  HRESULT hr = S_OK;
  ICommunication* pServer = GetInterface(u"Read", hr);
  if (pServer == nullptr) return IOError_Fail;
  CIOProgressWrapper wrapper(pProgress);
  ULONG ulResult = 0;
  hr = pServer->Read(record.Bytes(), &ulResult, &wrapper);
  pServer->Release();
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Read exception, Error = 0x%08X", hr);
    return IOError_Fail;
  }
  // What the server answers is bounded by what exists: the size asked and the array it sent.
  const DWORD ulRead = record.U32(56);
  const SAFEARRAY* psa = record.ByteArray();
  // With 16 bytes asked and an array of 10, a count of 12 is refused although it fits the buffer.
  // A missing array is an error even for a count of 0, while a null buffer is accepted as long as
  // nothing has to be copied.
  if (psa == nullptr || ulRead > ulSize || ulRead > zu::com::ByteArrayLength(psa) || (ulRead && !pBuffer)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Read failed to copy data");
    return IOError_Fail;
  }
  if (ulRead) std::memcpy(pBuffer, psa->pvData, ulRead);
  if (pulBytesRead) *pulBytesRead = ulRead;
  return 0;
}

// The data goes in a byte array beside the fixed fields, so the record needs only its base size.
// An empty write may come with a null buffer and is still sent to the server.
HRESULT CIONetworkProxyCom::WriteToServer(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                                          ZuUtils::IProgress* pProgress) {
  if (pulBytesWritten) *pulBytesWritten = 0;
  CIORecord record(kIORecordBase);
  if (!record.Bytes() || (ulSize && !pBuffer) || !record.PutByteArray(pBuffer, ulSize)) return IOError_Fail;
  record.PutU32(44, m_ulWriteTimeout);
  record.PutU32(52, m_ulWriteWaitInterval);
  record.PutU32(68, ulSize);
  HRESULT hr = S_OK;
  ICommunication* pServer = GetInterface(u"Write", hr);
  if (pServer == nullptr) return IOError_Fail;
  CIOProgressWrapper wrapper(pProgress);
  ULONG ulResult = 0;
  hr = pServer->Write(record.Bytes(), &ulResult, &wrapper);
  pServer->Release();
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Write exception, Error = 0x%08X", hr);
    return IOError_Fail;
  }
  // May be less than ulSize and is still a success; the caller has to look at the count to know
  // what remains.
  const DWORD ulWritten = record.U32(60);
  if (ulWritten > ulSize) return IOError_Fail;  // more than was given
  if (pulBytesWritten) *pulBytesWritten = ulWritten;
  return 0;
}

// A connection bound to a device learns its address from the server's Open; with a fallback instead, the
// fallback's address is the one there is.
LPCWSTR CIONetworkProxyCom::GetAddress() {
  // The pointer refers to a string held by the connection, so a later Open or Initialize can make
  // it invalid.
  return UseFallback() && m_wsHost.empty() ? m_pFallback->GetAddress() : m_wsHost.c_str();
}
// Tests the host and not the port, so that address and port come from the same source.
LPCWSTR CIONetworkProxyCom::GetPort() {
  return UseFallback() && m_wsHost.empty() ? m_pFallback->GetPort() : m_wsPort.c_str();
}
// Changes the stored port and the fallback's; the server is not called.
void CIONetworkProxyCom::SetPort(LPCWSTR pszPort) {
  m_wsPort = pszPort ? pszPort : u"";
  if (UseFallback()) m_pFallback->SetPort(pszPort);
}
LPCWSTR CIONetworkProxyCom::GetServiceAddress() {
  return UseFallback() && m_wsServiceAddress.empty() ? m_pFallback->GetServiceAddress() : m_wsServiceAddress.c_str();
}

// The base keeps the value because it is sent to the server with each Open. An existing fallback
// has its own copy, which must follow; the four setters below work the same way for the values
// sent with Read and Write.
void CIONetworkProxyCom::SetOpenTimeout(DWORD ul) {
  CIOCommon::SetOpenTimeout(ul);
  if (m_pFallback) m_pFallback->SetOpenTimeout(ul);
}
void CIONetworkProxyCom::SetReadTimeout(DWORD ul) {
  CIOCommon::SetReadTimeout(ul);
  if (m_pFallback) m_pFallback->SetReadTimeout(ul);
}
void CIONetworkProxyCom::SetWriteTimeout(DWORD ul) {
  CIOCommon::SetWriteTimeout(ul);
  if (m_pFallback) m_pFallback->SetWriteTimeout(ul);
}
void CIONetworkProxyCom::SetReadWaitInterval(DWORD ul) {
  CIOCommon::SetReadWaitInterval(ul);
  if (m_pFallback) m_pFallback->SetReadWaitInterval(ul);
}
void CIONetworkProxyCom::SetWriteWaitInterval(DWORD ul) {
  CIOCommon::SetWriteWaitInterval(ul);
  if (m_pFallback) m_pFallback->SetWriteWaitInterval(ul);
}

}  // namespace ZuIOStack
