/*
 * Carries bytes to and from one USB function of a device, by overlapped file I/O or through WinUSB
 * bulk pipes; DoWriteFile and DoReadFile choose between the two for each transfer. For a bound
 * device, Open refreshes it and lets LockChannel find a function whose path can be locked and
 * opened, and Init derives the transfer modes from that path. Given only a path, Open takes no
 * channel lock. Opens are counted under the session lock, and the handles and the channel lock are
 * released when the count reaches 0.
 */
#include "deviceio/iousb/IOUSB.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "deviceio/iocommon/SectionGuard.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/winapi/WinUsbApi.h"
#include "platform/advapi/Security.h"
#include "platform/base/WideCType.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IOUSB);

namespace ZuIOStack {
namespace {

// GUID_DEVINTERFACE_USBPRINT: the USB printing class, whose interfaces get the read-ahead buffer.
constexpr GUID kUsbPrintInterface = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
// The interface classes that the device's WinUSB functions register, as they appear in a lower-cased path.
constexpr const char16_t* kWinUsbInterfaces[] = {
    u"72463de3-8406-4af2-a13b-eb7351c94e2a", u"afb4b8b5-6712-4af4-9c8e-127a201138d7",
    u"03ed8e60-777a-48c8-903e-73a76923f00a", u"4e5b5531-ac60-4623-8672-bd70f28de4cc"};
// From GetFunction this code ends the search in LockChannel at once; the caller gets
// kDeviceNotInstalled instead.
constexpr HRESULT kNoFunctions = static_cast<HRESULT>(0x83E8FAFB);
constexpr HRESULT kDeviceNotInstalled = static_cast<HRESULT>(0x83E8FFF4);

// The pointer is read at every call, so an API object put in its place takes effect with the next
// call. It must not be null.
ZuWinApi::IWinUsbApi& WinUsb() { return *ZuWinApi::g_pWinUsbApi; }

// Both sides are lowered because device paths and formatted GUIDs may differ in letter case.
bool ContainsNoCase(const std::u16string& text, const std::u16string& part) {
  return zu::ToLowerInvariant(text).find(zu::ToLowerInvariant(part)) != std::u16string::npos;
}

// Share mode 0 makes a second open of the same path fail while this handle lives. The overlapped
// flag is needed by the OVERLAPPED transfers and by WinUsb_Initialize. Failure is
// INVALID_HANDLE_VALUE, not null.
HANDLE OpenDevicePath(const std::u16string& wsPath) {
  return CreateFileW(wsPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                     nullptr);
}

// The descriptor of the channel lock: one entry granting Everyone every event right. Frees what it built on
// every path; after a failed step Attributes() is null.
class ChannelLockSecurity : public CIOUSB::LockSecurity {
 public:
  // Each step points into the result of the one before: entry to SID, descriptor to ACL,
  // attributes to descriptor. The parts therefore stay allocated as long as the object lives, and
  // a failed step returns at once, leaving the destructor to free what exists.
  ChannelLockSecurity() {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSid)) {
      m_pSid = nullptr;
      Failed(u"AllocateandINitializeSid failed with error (%d)", GetLastError());
      return;
    }
    EXPLICIT_ACCESS_W access = {};
    // CreateEventW asks for full access when the name already exists. With fewer rights, a process
    // under another account would be denied access instead of learning that the event exists.
    access.grfAccessPermissions = EVENT_ALL_ACCESS;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = static_cast<LPWSTR>(m_pSid);
    // This function returns its error code directly instead of setting the last error, so the
    // returned value is what gets recorded.
    if (const DWORD dwError = SetEntriesInAclW(1, &access, nullptr, &m_pAcl)) {
      m_pAcl = nullptr;
      Failed(u"SetEntriesinACL failed with error (%d)", dwError);
      return;
    }
    m_pDescriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (!m_pDescriptor) {
      Failed(u"LocalAlloc failed with error (%d)", GetLastError());
      return;
    }
    if (!InitializeSecurityDescriptor(m_pDescriptor, SECURITY_DESCRIPTOR_REVISION)) {
      Failed(u"InitializeSecurityDescriptor failed with error (%d)", GetLastError());
      return;
    }
    // The descriptor stores the pointer to the ACL, not a copy, so the ACL must not be freed
    // before it.
    if (!SetSecurityDescriptorDacl(m_pDescriptor, TRUE, m_pAcl, FALSE)) {
      Failed(u"SetSecurityDescriptorDacl failed with error (%d)", GetLastError());
      return;
    }
    // The handle is not inheritable: a child process holding a copy would keep the event, and so
    // the lock, alive after this process closed its own.
    m_Attributes = {sizeof(SECURITY_ATTRIBUTES), m_pDescriptor, FALSE};
    m_bBuilt = true;
  }
  // Memory from AllocateAndInitializeSid has to go back through FreeSid; the other two blocks
  // belong to LocalFree.
  ~ChannelLockSecurity() override {
    if (m_pDescriptor) LocalFree(m_pDescriptor);
    if (m_pAcl) LocalFree(m_pAcl);
    if (m_pSid) FreeSid(m_pSid);
  }
  // A copy would free the same three blocks a second time.
  ChannelLockSecurity(const ChannelLockSecurity&) = delete;
  ChannelLockSecurity& operator=(const ChannelLockSecurity&) = delete;

  LPSECURITY_ATTRIBUTES Attributes() override { return m_bBuilt ? &m_Attributes : nullptr; }
  // The step that failed, as a format with its error number; null when none did.
  const char16_t* Failure() const { return m_pszFailure; }
  DWORD FailureError() const { return m_dwError; }

 private:
  // Only the pointer is kept, so the format must be a string literal. MakeLockSecurity does the
  // logging once construction is over.
  void Failed(const char16_t* pszFormat, DWORD dwError) {
    m_pszFailure = pszFormat;
    m_dwError = dwError;
  }

  const char16_t* m_pszFailure = nullptr;
  DWORD m_dwError = 0;

  PSID m_pSid = nullptr;
  PACL m_pAcl = nullptr;
  PSECURITY_DESCRIPTOR m_pDescriptor = nullptr;
  SECURITY_ATTRIBUTES m_Attributes = {};
  bool m_bBuilt = false;
};

}  // namespace

CIOUSB::CIOUSB() : CIOCommon(0, kDefaultReadTimeout, kDefaultWriteTimeout) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::CIOUSB");
  // Auto-reset and initially not signalled: a successful wait clears it, which is why IsOpen has
  // to remember what it saw.
  m_hIOErrorEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!m_hIOErrorEvent) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to create event (%d)", GetLastError());
    // Open and IsOpen test for this value, so the null from CreateEventW is turned into it; the
    // connection then works without error detection.
    m_hIOErrorEvent = INVALID_HANDLE_VALUE;
  }
}

// Virtual calls in a destructor stay in this class, so an override of Cleanup in a derived class
// does not run here.
CIOUSB::~CIOUSB() { Cleanup(); }

std::u16string CIOUSB::ChannelLockName(const std::u16string& wsPath) {
  std::u16string wsName = wsPath;
  std::replace(wsName.begin(), wsName.end(), u'\\', u'#');
  return u"Global\\" + wsName;
}

// The copy gets the same device and service types or, without a device, the same path. It starts
// closed, with a session count of 0 and no lock. The caller owns the one reference taken here;
// with neither device nor path the result is null.
IDeviceConnection* CIOUSB::Clone(bool) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Clone");
  CIOUSB* pCopy = new (std::nothrow) CIOUSB();
  if (!pCopy) return nullptr;
  const HRESULT hr =
      m_pDevice ? pCopy->Initialize(m_pDevice, m_ServiceTypes) : pCopy->Initialize(m_wsDevicePath.c_str());
  if (FAILED(hr)) {
    delete pCopy;
    return nullptr;
  }
  pCopy->AddRef();
  return pCopy;
}

HRESULT CIOUSB::Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Initialize");
  ZuDeviceManager::IUSBDevice* pUSB = nullptr;
  if (!pDevice || serviceTypes.empty() || FAILED(pDevice->GetUSBDevice(&pUSB)) || !pUSB)
    return zuLog.SetResult(IOError_Fail);
  m_pDevice = pUSB;
  m_ServiceTypes.clear();
  // Keeps the types the device offers now, in the caller's order, which is also the order
  // LockChannel tries them in: {3, 1, 2} on a device without 1 becomes {3, 2}. No path is chosen
  // yet.
  for (DWORD dwType : serviceTypes) {
    ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
    if (SUCCEEDED(pDevice->GetFunction(dwType, &pFunction)) && pFunction) m_ServiceTypes.push_back(dwType);
  }
  return zuLog.SetResult(m_ServiceTypes.empty() ? IOError_Fail : 0);
}

HRESULT CIOUSB::Initialize(LPCWSTR pszAddress) {
  // Without a device OpenFile skips the refresh and the channel lock and opens the path as given.
  m_pDevice = nullptr;
  return Init(pszAddress ? std::u16string(pszAddress) : std::u16string());
}

// The pointer refers to the member string and is valid only until Init sets another path.
LPCWSTR CIOUSB::GetServiceAddress() { return m_wsDevicePath.empty() ? nullptr : m_wsDevicePath.c_str(); }

HRESULT CIOUSB::Init(const std::u16string& wsPath) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Init");
  // Rejected before Cleanup, so an empty path leaves an open channel and its settings as they
  // were.
  if (wsPath.empty()) return zuLog.SetResult(IOError_Fail);
  // Handles and lock of the old path must go before the path changes. When LockChannel calls this,
  // Open already holds the session lock, and Cleanup takes it again on the same thread.
  Cleanup();
  m_wsDevicePath = wsPath;
  const std::u16string wsLower = zu::ToLowerInvariant(wsPath);
  m_bWinUsb = false;
  for (const char16_t* pszClass : kWinUsbInterfaces)
    if (wsLower.find(pszClass) != std::u16string::npos) m_bWinUsb = true;
  if (m_bWinUsb) ZU_LOG(ZuLogging::kLogInfo, u"WinUSB IO detected");
  // Unread bytes of the previous interface are dropped, and read-ahead stays off unless the path
  // is of the printing class.
  m_ShadowBuffer = ShadowBuffer{};
  std::u16string wsPrintClass;
  ZuUtils::CStringUtils::GuidToString(kUsbPrintInterface, wsPrintClass);
  if (ContainsNoCase(wsPath, wsPrintClass)) {
    m_ShadowBuffer.data.reset(new (std::nothrow) unsigned char[kShadowBufferSize]);
    if (!m_ShadowBuffer.data) return zuLog.SetResult(IOError_Fail);
    m_ShadowBuffer.capacity = kShadowBufferSize;
  }
  return 0;
}

// The lock is the existence of the named event; its signalled state plays no part. Whoever creates
// the name owns the channel, and anyone who finds it there gets IOError_Busy without waiting.
HRESULT CIOUSB::LockChannelObject(const std::u16string& wsName) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::LockChannelObject");
  // An event still held here would make the creation below find this connection's own name and
  // report busy.
  if (m_hChannelLock) {
    ZU_LOG(ZuLogging::kLogError, u"Entered MutexThread with a non-NULL mutex handle!");
    CloseHandle(m_hChannelLock);
    m_hChannelLock = nullptr;
  }
  // A descriptor that cannot be built leaves the lock with default security, never the channel without a lock.
  std::unique_ptr<LockSecurity> security = MakeLockSecurity();
  HANDLE hLock = CreateEventW(security ? security->Attributes() : nullptr, FALSE, TRUE, wsName.c_str());
  // Must directly follow CreateEventW: the call also succeeds for an existing name, and only the
  // last error tells the two cases apart.
  const DWORD dwError = GetLastError();
  if (hLock && dwError == ERROR_ALREADY_EXISTS) {
    ZU_LOG(ZuLogging::kLogWarning, u"CreateMutex failed with error ERROR_ALREADY_EXISTS");
    // Keeping this handle would hold the name alive after the real owner has let it go.
    CloseHandle(hLock);
    return zuLog.SetResult(IOError_Busy);
  }
  if (!hLock) {
    ZU_LOG(ZuLogging::kLogError, u"CreateMutex failed with error (%d)", dwError);
    return zuLog.SetResult(IOError_Busy);
  }
  m_hChannelLock = hLock;
  return 0;
}

std::unique_ptr<CIOUSB::LockSecurity> CIOUSB::MakeLockSecurity() {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::MakeLockSecurity");
  auto security = std::make_unique<ChannelLockSecurity>();
  if (security->Failure()) ZU_LOG(ZuLogging::kLogError, security->Failure(), security->FailureError());
  return security;
}

// Closing the last handle destroys the event and frees the name. The system does the same when a
// process ends, so a crash leaves no stale lock.
void CIOUSB::UnlockChannelObject() {
  if (!m_hChannelLock) return;
  CloseHandle(m_hChannelLock);
  m_hChannelLock = nullptr;
}

// Tries the service types in order and stops at the first whose path can be locked and opened.
// Otherwise the last recorded error is returned: if the first function is busy and the second is
// absent, the result is IOError_Busy.
HRESULT CIOUSB::LockChannel(ZuDeviceManager::IDeviceFunction** ppFunction) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::LockChannel");
  if (ppFunction) *ppFunction = nullptr;
  HRESULT hr = IOError_Fail;
  if (!m_pDevice) return zuLog.SetResult(hr);
  for (DWORD dwType : m_ServiceTypes) {
    ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
    const HRESULT hrFunction = m_pDevice->GetFunction(dwType, &pFunction);
    if (hrFunction == kNoFunctions) {
      hr = kDeviceNotInstalled;
      break;
    }
    if (FAILED(hrFunction) || !pFunction) continue;
    // Sets path, WinUSB and read-ahead modes for this candidate; its Cleanup also releases a lock
    // left from before.
    hr = Init(pFunction->GetAddress());
    if (FAILED(hr)) continue;
    hr = LockChannelObject(ChannelLockName(m_wsDevicePath));
    if (FAILED(hr)) continue;
    // A trial open while the lock is held. It has to be closed again, because share mode 0 would
    // block the real open in OpenFile.
    HANDLE hProbe = OpenDevicePath(m_wsDevicePath);
    if (hProbe != INVALID_HANDLE_VALUE) {
      CloseHandle(hProbe);
      if (ppFunction) *ppFunction = pFunction;
      hr = 0;
      break;
    }
    ZU_LOG(ZuLogging::kLogError, u"CreateFile failed with err = %d", GetLastError());
    // Released before the next candidate, or a function that is not used would stay locked.
    UnlockChannelObject();
    hr = IOError_Fail;
  }
  return zuLog.SetResult(hr);
}

// Has to run before CloseFile, because the WinUSB handle was made from the file handle.
void CIOUSB::FreeWinUsb() {
  if (!m_hWinUsb) return;
  WinUsb().WinUsb_Free(m_hWinUsb);
  m_hWinUsb = nullptr;
}

void CIOUSB::CloseFile() {
  // Cleared even when no file is open, so that the next handle does not start out as broken.
  m_bBroken = false;
  if (m_hIO == INVALID_HANDLE_VALUE) return;
  if (!CloseHandle(m_hIO)) {
    ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Close");
    ZU_LOG(ZuLogging::kLogError, u"CloseHandle failed with error = %d", GetLastError());
  }
  m_hIO = INVALID_HANDLE_VALUE;
}

void CIOUSB::QueryPipes() {
  USB_INTERFACE_DESCRIPTOR descriptor = {};
  if (!WinUsb().WinUsb_QueryInterfaceSettings(m_hWinUsb, 0, &descriptor)) return;
  // Keeps the last bulk endpoint of each direction and skips other types. The top bit of the
  // address gives the direction: 0x81 is an in pipe, 0x02 an out pipe.
  for (UCHAR index = 0; index < descriptor.bNumEndpoints; ++index) {
    WINUSB_PIPE_INFORMATION pipe = {};
    if (!WinUsb().WinUsb_QueryPipe(m_hWinUsb, 0, index, &pipe) || pipe.PipeType != UsbdPipeTypeBulk) continue;
    if (USB_ENDPOINT_DIRECTION_IN(pipe.PipeId))
      m_ucBulkInPipe = pipe.PipeId;
    else
      m_ucBulkOutPipe = pipe.PipeId;
  }
}

HRESULT CIOUSB::OpenFile(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Open");
  ZuUtils::CProgressAggregator progress(pProgress, 2);
  if (m_pDevice) {
    // The refresh comes before LockChannel asks the device for its functions and their addresses.
    HRESULT hr = m_pDevice->Refresh(&progress);
    if (FAILED(hr)) {
      ZU_LOG(ZuLogging::kLogError, u"Failed to refresh device (%d)", hr);
      return MapDeviceManagerError(hr);
    }
    if (!progress.NextStep(0)) return IOError_Cancelled;
    ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
    // The path arrives through Init, not through pFunction. If a later step fails or is cancelled,
    // the lock is still held here, and Open releases it with Cleanup.
    hr = LockChannel(&pFunction);
    if (FAILED(hr)) return hr;
  }
  if (m_wsDevicePath.empty()) return IOError_Fail;
  if (!progress.NextStep(0)) return IOError_Cancelled;
  m_hIO = OpenDevicePath(m_wsDevicePath);
  if (m_hIO == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"CreateFile failed with err = %d", GetLastError());
    return IOError_Fail;
  }
  if (m_bWinUsb) {
    // Zeroed first so that a reopened channel cannot go on using the pipes of the earlier
    // interface.
    m_ucBulkInPipe = m_ucBulkOutPipe = 0;
    // Without the interface the pipes stay unknown and the transfers fail: the open itself stands.
    if (WinUsb().WinUsb_Initialize(m_hIO, &m_hWinUsb))
      QueryPipes();
    else
      m_hWinUsb = nullptr;
  }
  return 0;
}

HRESULT CIOUSB::Open(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Open");
  CSectionGuard session(m_SessionLock);
  // A working channel is shared: a further Open only raises the count and needs its own Close.
  if (m_hIO != INVALID_HANDLE_VALUE) {
    if (IsOpen()) {
      if (m_lSessionCount < 1) {
        ZU_LOG(ZuLogging::kLogError, u"Session count %d below 1 on an open channel", m_lSessionCount);
        m_lSessionCount = 0;
      }
      ++m_lSessionCount;
      return 0;
    }
    // The channel broke: open it again.
    FreeWinUsb();
    CloseFile();
  }
  const HRESULT hr = OpenFile(pProgress);
  if (FAILED(hr)) {
    // Undoes a half-finished open, including a channel lock already taken, and leaves the count at
    // 0.
    Cleanup();
    return zuLog.SetResult(hr);
  }
  ++m_lSessionCount;
  // An error signalled before this open must not mark the new channel as broken.
  if (m_hIOErrorEvent != INVALID_HANDLE_VALUE) ResetEvent(m_hIOErrorEvent);
  return 0;
}

bool CIOUSB::IsOpen() {
  if (m_hIO == INVALID_HANDLE_VALUE) return false;
  if (m_bBroken) return false;
  // Without the event, errors cannot be noticed, and an existing handle counts as open.
  if (m_hIOErrorEvent == INVALID_HANDLE_VALUE) return true;
  // The auto-reset event is consumed here; the answer must not turn back to open with it.
  if (WaitForSingleObject(m_hIOErrorEvent, 0) == WAIT_OBJECT_0) m_bBroken = true;
  return !m_bBroken;
}

HRESULT CIOUSB::Close() {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Close");
  CSectionGuard session(m_SessionLock);
  // After two opens the first Close goes from 2 to 1 and leaves the channel alone; the second
  // reaches 0. Coming from Cleanup with an open file the count goes from 0 to -1, is logged and
  // set back to 0.
  if (m_hIO != INVALID_HANDLE_VALUE && --m_lSessionCount < 0) {
    ZU_LOG(ZuLogging::kLogError, u"Session count below 0");
    m_lSessionCount = 0;
  }
  // Also runs without an open file, which is how a lock taken by a failed open is released.
  if (m_lSessionCount == 0) {
    FreeWinUsb();
    CloseFile();
    UnlockChannelObject();
  }
  return 0;
}

void CIOUSB::Cleanup() {
  {
    // The inner block gives up the guard before Close takes the lock for itself.
    CSectionGuard session(m_SessionLock);
    m_lSessionCount = 0;
  }
  Close();
}

HRESULT CIOUSB::Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOUSB::Read");
  if (!pBuffer || !pulBytesRead) {
    ZU_LOG(ZuLogging::kLogError, u"CIOUSB::Read called with NULL pointer(s).");
    return zuLog.SetResult(IOError_Fail);
  }
  *pulBytesRead = 0;
  ShadowBuffer& shadow = m_ShadowBuffer;
  if (!shadow.data) return zuLog.SetResult(CIOCommon::Read(pBuffer, ulSize, pulBytesRead, pProgress));
  if (shadow.position == shadow.fill) {
    // A request at least as large as the buffer gains nothing from it and goes straight to the
    // caller's memory.
    if (ulSize >= shadow.capacity)
      return zuLog.SetResult(CIOCommon::Read(pBuffer, ulSize, pulBytesRead, pProgress));
    DWORD ulFilled = 0;
    // Emptied before the device is read, so a failed read leaves no old bytes to be returned
    // later.
    shadow.position = shadow.fill = 0;
    const HRESULT hr = CIOCommon::Read(shadow.data.get(), shadow.capacity, &ulFilled, pProgress);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (ulFilled > shadow.capacity) return zuLog.SetResult(IOError_Fail);
    shadow.fill = ulFilled;
  }
  // Can return less than asked for, so callers must go by the count. If the device delivers 500
  // bytes for a read of 100, 400 remain; a following read of 600 returns just those 400.
  const DWORD ulCopy = std::min(ulSize, shadow.fill - shadow.position);
  std::memcpy(pBuffer, shadow.data.get() + shadow.position, ulCopy);
  shadow.position += ulCopy;
  *pulBytesRead = ulCopy;
  return 0;
}

// The cast drops const only because WinUSB declares its buffer non-const; a write does not change
// it.
BOOL CIOUSB::DoWriteFile(const void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped) {
  if (m_bWinUsb)
    return WinUsb().WinUsb_WritePipe(m_hWinUsb, m_ucBulkOutPipe, static_cast<PUCHAR>(const_cast<void*>(pBuffer)),
                                     ulSize, reinterpret_cast<PULONG>(pulDone), pOverlapped);
  return WriteFile(m_hIO, pBuffer, ulSize, pulDone, pOverlapped);
}

BOOL CIOUSB::DoReadFile(void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped) {
  if (m_bWinUsb)
    return WinUsb().WinUsb_ReadPipe(m_hWinUsb, m_ucBulkInPipe, static_cast<PUCHAR>(pBuffer), ulSize,
                                    reinterpret_cast<PULONG>(pulDone), pOverlapped);
  return ReadFile(m_hIO, pBuffer, ulSize, pulDone, pOverlapped);
}

}  // namespace ZuIOStack
