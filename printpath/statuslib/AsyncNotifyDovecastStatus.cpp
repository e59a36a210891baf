/*
 * Exchanges fax job records between a sender and a status monitor over the Windows print
 * notification channel, each record travelling as zero-terminated UTF-16 text. The monitor
 * registers a callback, which merges an incoming job with the list in shared memory, stores it,
 * signals the update event and replies. The sender opens a channel, sends its job and waits for
 * the update event, which its own callback sets after putting the reply in the job list. It then
 * looks its job up in that list. An atomic open flag on the channel object decides who gives up
 * the channel, so that it is claimed once.
 */
#include "printpath/statuslib/AsyncNotifyDovecastStatus.h"

#include <cstring>
#include <new>

#include "foundation/logging/Logging.h"
#include "foundation/utils/OSVersion.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Library.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxStatusLibLog);

namespace ZuDovecastStatus {
namespace {

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;

// 30 seconds, the longest that SendAsyncNotifyData blocks for a reply after a send that was
// accepted.
constexpr DWORD kReplyWaitMs = 30000;

// A bytewise compare works because a GUID is 16 bytes without padding.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The success member, not the sign of the HRESULT, decides what the caller sees and whether the
// text is logged as information or as an error.
struct ResultText {
  WORD code;
  bool success;
  const char16_t* text;
};

// Codes 23 and 24 count as success, since one of the two kinds of registration is in place.
constexpr ResultText kRegistrationResults[] = {
    {15, false, u"ERROR: The registration object has already been registered."},
    {21, false, u"ERROR: The maximum number of registrations has been reached. No more registrations are permitted."},
    {23, true, u"Registration for local notification was successful. Registration for remote notifications was not."},
    {24, true, u"Registration for remote notifications was successful. Registration for local notifications was not."},
};

// Codes 5 and 7 count as success although some or all listeners got nothing. After code 7 the
// sender still waits for a reply and fails at the timeout.
constexpr ResultText kSendResults[] = {
    {5, true,
     u"One or more listeners did not receive this notification however; at least one listener did receive this "
     u"notification."},
    {6, false,
     u"ERROR: There was a problem sending this notification. None of the listeners on this channel are configured "
     u"to receive this notification type or there was a problem allocating the resources necessary to complete "
     u"this call."},
    {7, true, u"there are no registered listening applications."},
    {8, false, u"ERROR: The notification could not be sent because the channel was closed prior to this call."},
    {10, false,
     u"ERROR: A notification cannot be sent because a response to the last notification has not been received."},
    {11, false, u"ERROR: The notification could not be sent because the channel was not opened prior to this call."},
    {12, false,
     u"ERROR: A notification cannot be sent because the recipient has not consumed the previous notification."},
    {16, false,
     u"ERROR: Another listener has acquired this channel. The notification was not sent and the original listener "
     u"will no longer receive notifications."},
    {17, false, u"ERROR: The channel is busy with another notification or response."},
    {18, false,
     u"ERROR: The maximum size of the notification data has been exceeded. By default, the maximum data size "
     u"allowed is 10 Megabytes."},
    {20, false, u"ERROR: The specified notification type is invalid."},
};

// Turns a result into success or failure through the table for that call and logs its text. S_OK
// passes at once without a log line.
template <size_t N>
bool Classify(HRESULT hr, const ResultText (&table)[N]) {
  if (hr == S_OK) return true;
  // Keeps the low 16 bits, so a result ending in hex 0017 looks up code 23 whatever its upper half
  // holds.
  const WORD code = static_cast<WORD>(static_cast<DWORD>(hr) & 0xFFFF);
  for (const ResultText& r : table) {
    if (r.code != code) continue;
    ZU_LOG_MODULE(r.success ? ZuLogging::kLogInfo : ZuLogging::kLogError, u"%s", r.text);
    return r.success;
  }
  // A code that is not in the table counts as failure, and no text is logged for it.
  return false;
}

// A received payload as a job record; false when nothing usable came.
bool ReadPayload(IPrintAsyncNotifyDataObject* pData, CDovecastSettingsInfo& job, bool& bRelease, HRESULT& hr) {
  BYTE* pBytes = nullptr;
  ULONG cbBytes = 0;
  PrintAsyncNotificationType* pType = nullptr;
  // On success the data object is held until ReleaseData, which is left to the caller. If the call
  // fails there is no hold, and ReleaseData must not follow.
  hr = pData->AcquireData(&pBytes, &cbBytes, &pType);
  if (FAILED(hr)) return false;
  bRelease = pType != nullptr && SameGuid(*pType, NOTIFICATION_RELEASE);
  // False with a successful hr means a release notice: there is no job to read, but the data still
  // has to be given back. Callers therefore test hr as well as the result.
  if (bRelease) return false;
  const std::u16string wsText = PayloadText(pBytes, cbBytes);
  // A text that breaks off is logged and the record is still used; it keeps the fields read before
  // the bad line and defaults for the rest.
  if (!job.Deserialize(wsText)) ZU_LOG_MODULE(ZuLogging::kLogError, u"The notification's job text is incomplete");
  return true;
}

// The data that comes with a closing channel carries nothing to read: it is only taken and given back.
HRESULT AcknowledgeData(IPrintAsyncNotifyDataObject* pData) {
  // A channel may close without data, which counts as success.
  if (pData == nullptr) return S_OK;
  BYTE* p = nullptr;
  // One non-null pointer is enough for the data object in this code to accept the call; size and
  // type are not needed here.
  const HRESULT hr = pData->AcquireData(&p, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (SUCCEEDED(pData->ReleaseData())) ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Release Successful");
  return S_OK;
}

// A function of a loaded system library, by name.
template <class F>
F FindProc(HMODULE hModule, const char* pszName) {
  // The step through a plain function pointer converts between unrelated function types. A null
  // from GetProcAddress stays null, so callers test the result before calling it.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, pszName)));
}

}  // namespace

// Turns raw bytes into text without relying on a terminator. Null data gives an empty string, and
// the length bounds the loop if no zero turns up.
std::u16string PayloadText(const BYTE* pData, ULONG cbData) {
  std::u16string wsText;
  if (pData == nullptr) return wsText;
  // Rounds down, so an odd last byte is dropped: 7 bytes give 3 characters.
  const size_t nChars = cbData / sizeof(WCHAR);
  wsText.reserve(nChars);
  for (size_t i = 0; i < nChars; ++i) {
    WCHAR c;
    // Copied bytewise because the buffer need not be aligned for WCHAR.
    std::memcpy(&c, pData + i * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    wsText.push_back(c);
  }
  return wsText;
}

bool ClassifyRegistrationResult(HRESULT hr) { return Classify(hr, kRegistrationResults); }
bool ClassifySendResult(HRESULT hr) { return Classify(hr, kSendResults); }

// --- data object ---

CFaxAsyncNotifyDataObject::CFaxAsyncNotifyDataObject(const std::u16string& wsText) {
  // The extra unit is the terminating zero, so a text of 10 units takes 22 bytes.
  const size_t cb = (wsText.size() + 1) * sizeof(WCHAR);
  m_pData = new (std::nothrow) BYTE[cb];
  m_pType = new (std::nothrow) PrintAsyncNotificationType(FAXSTATUS_NOTIFICATION_TYPE);
  // A constructor without exceptions cannot report failure, so the outcome goes into m_hrState and
  // creators must check GetState before sending. The size test keeps the cast to ULONG below from
  // cutting off bits.
  if (m_pData == nullptr || m_pType == nullptr || cb > 0xFFFFFFFFu) {
    m_hrState = E_OUTOFMEMORY;
    // One of the two allocations may have worked; the destructor frees whatever is there, and
    // deleting null does nothing.
    return;
  }
  std::memcpy(m_pData, wsText.c_str(), cb);
  m_cbData = static_cast<ULONG>(cb);
  m_hrState = S_OK;
}

// The pointers given out by AcquireData end here, which is why each successful acquire holds a
// reference on the object.
CFaxAsyncNotifyDataObject::~CFaxAsyncNotifyDataObject() {
  delete[] m_pData;
  delete m_pType;
}

HRESULT CFaxAsyncNotifyDataObject::QueryInterface(REFIID riid, void** ppv) {
  const HRESULT hr = ComObject::QueryInterface(riid, ppv);
  if (hr == E_NOINTERFACE) ZU_LOG_MODULE(ZuLogging::kLogError, u"QueryInterface failed (%d)", E_NOINTERFACE);
  return hr;
}

// Lends out the object's own buffers instead of copies. The caller must not free them and must
// stop using them after ReleaseData.
HRESULT CFaxAsyncNotifyDataObject::AcquireData(BYTE** ppData, ULONG* pSize, PrintAsyncNotificationType** ppType) {
  if (FAILED(m_hrState)) return m_hrState;
  // At least one output is required; the others may be null and are then skipped.
  if (ppData == nullptr && pSize == nullptr && ppType == nullptr) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"AcquireData failed (%d)", E_INVALIDARG);
    return E_INVALIDARG;
  }
  // Keeps the buffers alive until the matching ReleaseData, even if the creator drops its own
  // reference first.
  AddRef();
  if (ppData != nullptr) *ppData = m_pData;
  if (pSize != nullptr) *pSize = m_cbData;
  if (ppType != nullptr) *ppType = m_pType;
  return S_OK;
}

HRESULT CFaxAsyncNotifyDataObject::ReleaseData() {
  // The state is read first because Release may destroy the object. The call drops a reference in
  // any state, so it belongs after a successful AcquireData alone.
  const HRESULT hr = m_hrState;
  Release();
  return hr;
}

// --- callbacks ---

HRESULT CFaxStatusAsyncNotifyCallback::OnEventNotify(IPrintAsyncNotifyChannel* pChannel,
                                                     IPrintAsyncNotifyDataObject* pData) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusAsyncNotifyCallback::OnEventNotify");
  if (pData == nullptr) return zuLog.SetResult(E_FAIL);
  CDovecastSettingsInfo incoming;
  bool bRelease = false;
  HRESULT hr = S_OK;
  // Leaves early when the data could not be acquired. A release notice passes on to the
  // ReleaseData at the end, because there the acquire did succeed.
  if (!ReadPayload(pData, incoming, bRelease, hr) && FAILED(hr)) return zuLog.SetResult(hr);
  if (!bRelease) {
    std::u16string wsTrace;
    ZU_LOG(ZuLogging::kLogInfo, u"Client sent notification: %s", incoming.Serialize(wsTrace).c_str());
    // Stays a default record when the list cannot be read or holds no matching job; the sender
    // still gets an answer.
    CDovecastSettingsInfo reply;
    if (m_pChannel != nullptr) {
      // A publisher of its own on this thread: the monitor's object and its holds stay with the monitor's threads.
      CFaxStatusNotification publisher;
      publisher.InitializeLike(*m_pChannel);
      if (publisher.ReadFromSharedMemory()) {
        const CDovecastSettingsInfo* pSame = nullptr;
        const CDovecastSettingsInfo* pById = nullptr;
        // Looks for an equal record and, as a fallback, for one with the same job id, taking the
        // first of each. Both pointers refer to entries of the list, so they are used before
        // SetFaxJob changes it.
        for (const CDovecastSettingsInfo& listed : publisher.GetJobList()) {
          if (pSame == nullptr && listed == incoming) pSame = &listed;
          if (pById == nullptr && listed.m_dwJobId == incoming.m_dwJobId) pById = &listed;
        }
        if (pSame != nullptr) {
          // The listed record may hold commands for the recipients that the sender does not know
          // of yet; this brings them into the incoming job.
          incoming.CopyRecipientJobCommands(*pSame);
        } else if (pById != nullptr) {
          // With fewer recipients than the listed job the incoming one is taken as incomplete: 1
          // against 3 means the listed record replaces it whole. Otherwise the incoming data stays
          // and takes over the commands.
          if (incoming.m_vRecipients.size() < pById->m_vRecipients.size())
            incoming = CDovecastSettingsInfo(*pById);
          else
            incoming.CopyRecipientJobCommands(*pById);
        }
        if (pSame != nullptr || pById != nullptr) {
          // The reply is copied before the commands are cleared. The sender thus receives them,
          // while the stored record no longer has them and does not hand them out again with the
          // next notification.
          reply = CDovecastSettingsInfo(incoming);
          incoming.ClearRecipientJobCommands();
        }
        publisher.SetFaxJob(incoming);
        // A failed write or signal is logged but does not stop the reply, which the sender is
        // waiting for.
        if (!publisher.WriteToSharedMemory()) ZU_LOG(ZuLogging::kLogError, u"Writing the job list failed");
        if (!publisher.SetUpdateEvent()) ZU_LOG(ZuLogging::kLogError, u"Setting the update event failed");
      } else {
        ZU_LOG(ZuLogging::kLogError, u"Reading the job list failed");
      }
    }
    if (pChannel != nullptr) {
      std::u16string wsReply;
      auto* pReply = new (std::nothrow) CFaxAsyncNotifyDataObject(reply.Serialize(wsReply));
      if (pReply == nullptr || FAILED(pReply->GetState())) {
        hr = E_OUTOFMEMORY;
      } else {
        const HRESULT hrSend = pChannel->SendNotification(pReply);
        // Results that the table accepts become S_OK; others go back to the caller unchanged.
        hr = ClassifySendResult(hrSend) ? S_OK : hrSend;
      }
      // Drops the creator's reference on the success and the failure path alike; a holder that
      // acquired the data has its own.
      if (pReply != nullptr) pReply->Release();
    }
  }
  if (SUCCEEDED(pData->ReleaseData())) ZU_LOG(ZuLogging::kLogInfo, u"Release Successful");
  return zuLog.SetResult(hr);
}

HRESULT CFaxStatusAsyncNotifyCallback::ChannelClosed(IPrintAsyncNotifyChannel* pChannel,
                                                     IPrintAsyncNotifyDataObject* pData) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusAsyncNotifyCallback::ChannelClosed");
  if (pChannel == nullptr) return zuLog.SetResult(E_FAIL);
  const HRESULT hrAcquire = AcknowledgeData(pData);
  if (FAILED(hrAcquire)) return zuLog.SetResult(hrAcquire);
  // The exchange turns the flag from 1 to 0 for one caller, and that caller releases the channel.
  // dwOpen has to be a variable because a failed exchange writes the current value into it.
  DWORD dwOpen = 1;
  if (m_pChannel != nullptr && m_pChannel->m_dwAsyncChannelOpen.compare_exchange_strong(dwOpen, 0))
    pChannel->Release();
  return S_OK;
}

HRESULT CFaxStatusAsyncResponseCallback::OnEventNotify(IPrintAsyncNotifyChannel*,
                                                       IPrintAsyncNotifyDataObject* pData) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusAsyncResponseCallback::OnEventNotify");
  if (pData == nullptr) return zuLog.SetResult(E_FAIL);
  CDovecastSettingsInfo reply;
  bool bRelease = false;
  HRESULT hr = S_OK;
  if (!ReadPayload(pData, reply, bRelease, hr) && FAILED(hr)) return zuLog.SetResult(hr);
  if (!bRelease) {
    std::u16string wsTrace;
    ZU_LOG(ZuLogging::kLogInfo, u"Server responded back: %s", reply.Serialize(wsTrace).c_str());
    if (m_pChannel != nullptr) {
      // The job goes into the list before the event is set, since the waiting sender searches the
      // list as soon as it wakes up.
      m_pChannel->SetFaxJob(reply);
      if (!m_pChannel->SetUpdateEvent()) ZU_LOG(ZuLogging::kLogError, u"Setting the update event failed");
    }
  }
  // Reached for a reply and for a release notice, as both come with acquired data.
  if (FAILED(pData->ReleaseData())) ZU_LOG(ZuLogging::kLogError, u"ReleaseData failed");
  return zuLog.SetResult(hr);
}

HRESULT CFaxStatusAsyncResponseCallback::ChannelClosed(IPrintAsyncNotifyChannel* pChannel,
                                                       IPrintAsyncNotifyDataObject* pData) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CFaxStatusAsyncResponseCallback::ChannelClosed");
  if (pChannel == nullptr) return zuLog.SetResult(E_FAIL);
  // Gives the data back and leaves the channel alone: SendAsyncNotifyData holds that pointer and
  // sees to its release.
  const HRESULT hrAcquire = AcknowledgeData(pData);
  if (FAILED(hrAcquire)) return zuLog.SetResult(hrAcquire);
  return S_OK;
}

// --- channel-object operations ---

bool CFaxStatusNotification::SetupAsyncNotifyChannel() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::SetupAsyncNotifyChannel");
  // Before Vista there is no such registration to make, so the call succeeds without doing
  // anything.
  if (!ZuUtils::IsVistaOrLater()) return zuLog.Return(true);
  auto* pCallback = new (std::nothrow) CFaxStatusAsyncNotifyCallback(this);
  if (pCallback == nullptr) return zuLog.Return(false);
  void* pv = nullptr;
  // The query adds the reference that the member keeps. The Release that follows drops the one
  // from creation, leaving the member as the sole holder on this side.
  pCallback->QueryInterface(IID_IPrintAsyncNotifyCallback, &pv);
  m_pRegistrationCallback = static_cast<IPrintAsyncNotifyCallback*>(pv);
  pCallback->Release();

  HMODULE hWinspool = LoadLibraryW(u"winspool.drv");
  if (hWinspool == nullptr) {
    m_pRegistrationCallback->Release();
    m_pRegistrationCallback = nullptr;
    return zuLog.Return(false);
  }
  // The function is looked up at run time, so the module loads even where the system library does
  // not export it.
  auto pRegister = FindProc<PFN_RegisterForPrintAsyncNotifications>(hWinspool, "RegisterForPrintAsyncNotifications");
  if (pRegister == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Cannot getproc RegisterForPrintAsyncNotifications");
    FreeLibrary(hWinspool);
    m_pRegistrationCallback->Release();
    m_pRegistrationCallback = nullptr;
    return zuLog.Return(false);
  }
  PrintAsyncNotificationType type = FAXSTATUS_NOTIFICATION_TYPE;
  ZU_LOG(ZuLogging::kLogInfo, u"Calling RegisterForPrintAsyncNotifications");
  const HRESULT hr = pRegister(m_wsBaseName.c_str(), &type, kPerUser, kBiDirectional, m_pRegistrationCallback,
                               &m_hRegistration);
  ZU_LOG(ZuLogging::kLogInfo, u"After calling RegisterForPrintAsyncNotifications");
  // Can be true for a partial registration, which is why the line for full success tests S_OK
  // separately.
  const bool bSuccess = ClassifyRegistrationResult(hr);
  if (hr == S_OK) ZU_LOG(ZuLogging::kLogInfo, u"RouterRegisterForPrintAsyncNotifications successful");
  FreeLibrary(hWinspool);
  // Without a handle the callback has to be dropped here, because CloseAsyncNotifyChannel returns
  // early on a null handle and would not release it.
  if (m_hRegistration == nullptr) {
    m_pRegistrationCallback->Release();
    m_pRegistrationCallback = nullptr;
  }
  return zuLog.Return(bSuccess);
}

bool CFaxStatusNotification::CloseAsyncNotifyChannel() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::CloseAsyncNotifyChannel");
  // Nothing registered counts as closed on Vista and later; on older systems the result is false.
  if (m_hRegistration == nullptr) return zuLog.Return(ZuUtils::IsVistaOrLater());
  HMODULE hWinspool = LoadLibraryW(u"winspool.drv");
  if (hWinspool == nullptr) return zuLog.Return(false);
  auto pUnregister =
      FindProc<PFN_UnRegisterForPrintAsyncNotifications>(hWinspool, "UnRegisterForPrintAsyncNotifications");
  if (pUnregister == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Cannot getproc UnRegisterForPrintAsyncNotifications");
    FreeLibrary(hWinspool);
    return zuLog.Return(false);
  }
  const HRESULT hr = pUnregister(m_hRegistration);
  FreeLibrary(hWinspool);
  // The callback goes even if unregistering failed. The null check covers a second call after such
  // a failure.
  if (m_pRegistrationCallback != nullptr) {
    m_pRegistrationCallback->Release();
    m_pRegistrationCallback = nullptr;
  }
  // A failed call keeps the handle, so a later close tries to unregister again.
  if (FAILED(hr)) return zuLog.Return(false);
  m_hRegistration = nullptr;
  return zuLog.Return(true);
}

bool CFaxStatusNotification::SendAsyncNotifyData(const CDovecastSettingsInfo& job, CDovecastSettingsInfo& out) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CFaxStatusNotification::SendAsyncNotifyData");
  // The search at the end compares against this copy, so it does not matter if the caller's record
  // changes while the reply comes in.
  const CDovecastSettingsInfo copy(job);
  HMODULE hSpoolss = LoadLibraryW(u"spoolss.dll");
  if (hSpoolss == nullptr) return zuLog.Return(false);
  auto pCreate =
      FindProc<PFN_RouterCreatePrintAsyncNotificationChannel>(hSpoolss, "RouterCreatePrintAsyncNotificationChannel");
  if (pCreate == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"Cannot getproc RouterCreatePrintAsyncNotificationChannel");
    FreeLibrary(hSpoolss);
    return zuLog.Return(false);
  }
  auto* pCallback = new (std::nothrow) CFaxStatusAsyncResponseCallback(this);
  if (pCallback == nullptr) {
    FreeLibrary(hSpoolss);
    return zuLog.Return(false);
  }
  PrintAsyncNotificationType type = FAXSTATUS_NOTIFICATION_TYPE;
  IPrintAsyncNotifyChannel* pChannel = nullptr;
  ZU_LOG(ZuLogging::kLogInfo, u"Calling RouterCreatePrintAsyncNotificationChannel");
  HRESULT hr = pCreate(m_wsBaseName.c_str(), &type, kPerUser, kBiDirectional, pCallback, &pChannel);
  ZU_LOG(ZuLogging::kLogInfo, u"After calling RouterCreatePrintAsyncNotificationChannel, %s, %d",
         m_wsBaseName.c_str(), hr);
  // Drops the creation reference whether or not the call worked; a channel that was created keeps
  // the callback through a reference of its own.
  pCallback->Release();
  if (FAILED(hr) || pChannel == nullptr) {
    hr = E_NOINTERFACE;
  } else {
    ZU_LOG(ZuLogging::kLogInfo, u"CreatePrintAsyncNotifyChannel succeeds");
    // Set before sending, so that the exchange below can claim the channel whichever way the send
    // ends.
    m_dwAsyncChannelOpen = 1;
    std::u16string wsText;
    auto* pData = new (std::nothrow) CFaxAsyncNotifyDataObject(copy.Serialize(wsText));
    if (pData != nullptr && SUCCEEDED(pData->GetState())) {
      const HRESULT hrSend = pChannel->SendNotification(pData);
      hr = ClassifySendResult(hrSend) ? S_OK : E_FAIL;
      // An accepted send is not enough: the call counts as done once the update event is set. A
      // timeout turns into failure, but the channel is still closed below.
      if (SUCCEEDED(hr) && WaitForUpdate(kReplyWaitMs) != WAIT_OBJECT_0) {
        ZU_LOG(ZuLogging::kLogWarning, u"No response from status server");
        hr = E_FAIL;
      }
    } else {
      hr = E_OUTOFMEMORY;
    }
    if (pData != nullptr) pData->Release();
  }
  DWORD dwOpen = 1;
  // The conditions run from left to right: claim the flag, close the channel, and release the
  // pointer if closing worked. If the flag was already 0, the channel was claimed elsewhere and is
  // not touched.
  if (pChannel != nullptr && m_dwAsyncChannelOpen.compare_exchange_strong(dwOpen, 0) &&
      SUCCEEDED(pChannel->CloseChannel(nullptr)))
    pChannel->Release();
  FreeLibrary(hSpoolss);
  if (FAILED(hr)) return zuLog.Return(false);

  // An equal record is preferred, with the same job id as the fallback. Neither loop stops early,
  // so the last match wins, unlike in the monitor's callback, which takes the first.
  const CDovecastSettingsInfo* pFound = nullptr;
  for (const CDovecastSettingsInfo& listed : GetJobList())
    if (listed == copy) pFound = &listed;
  if (pFound == nullptr)
    for (const CDovecastSettingsInfo& listed : GetJobList())
      if (listed.m_dwJobId == copy.m_dwJobId) pFound = &listed;
  // When no record matches, out is left as the caller passed it.
  if (pFound == nullptr) return zuLog.Return(false);
  // This is assignment and not copy construction, so out keeps its own m_bCancelRefused.
  out = *pFound;
  return zuLog.Return(true);
}

}  // namespace ZuDovecastStatus
