#pragma once
// The status channel's fallback over print asynchronous notifications: the data object that carries a job's
// text, the monitor's listener callback and the sender's reply callback.
#include <string>

#include "platform/com/ComObject.h"
#include "platform/printasync/PrintAsync.h"

namespace ZuDovecastStatus {

class CFaxStatusNotification;

// The system's own notification type: the fax job status.
DEFINE_GUID(FAXSTATUS_NOTIFICATION_TYPE, 0x3f5d2b71, 0x8c4e, 0x4a09, 0xb2, 0x6d, 0x51, 0x90, 0xe7, 0x1c, 0x4a, 0x3d);

class CFaxAsyncNotifyDataObject
    : public zu::com::ComObject<zu::com::Answer<IPrintAsyncNotifyDataObject, IID_IPrintAsyncNotifyDataObject>> {
 public:
  // The text with its terminating zero: (characters + 1) * 2 bytes.
  explicit CFaxAsyncNotifyDataObject(const std::u16string& wsText);
  CFaxAsyncNotifyDataObject(const CFaxAsyncNotifyDataObject&) = delete;
  CFaxAsyncNotifyDataObject& operator=(const CFaxAsyncNotifyDataObject&) = delete;

  // An IID not answered is logged.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** ppData, ULONG* pSize, PrintAsyncNotificationType** ppType) override;
  HRESULT STDMETHODCALLTYPE ReleaseData() override;
  ~CFaxAsyncNotifyDataObject() override;

  HRESULT GetState() const { return m_hrState; }
  ULONG GetRefCount() const { return RefCount(); }

 private:
  HRESULT m_hrState = E_FAIL;
  BYTE* m_pData = nullptr;
  ULONG m_cbData = 0;
  PrintAsyncNotificationType* m_pType = nullptr;
};

// Shared by both callbacks: counting and the interface query.
class CFaxStatusAsyncCallbackBase
    : public zu::com::ComObject<zu::com::Answer<IPrintAsyncNotifyCallback, IID_IPrintAsyncNotifyCallback>> {
 public:
  explicit CFaxStatusAsyncCallbackBase(CFaxStatusNotification* pChannel) : m_pChannel(pChannel) {}
  CFaxStatusAsyncCallbackBase(const CFaxStatusAsyncCallbackBase&) = delete;
  CFaxStatusAsyncCallbackBase& operator=(const CFaxStatusAsyncCallbackBase&) = delete;
  ~CFaxStatusAsyncCallbackBase() override = default;

 protected:
  CFaxStatusNotification* m_pChannel;
};

// Monitor side: merges a sender's job into the shared list and answers with the monitor's copy.
class CFaxStatusAsyncNotifyCallback : public CFaxStatusAsyncCallbackBase {
 public:
  using CFaxStatusAsyncCallbackBase::CFaxStatusAsyncCallbackBase;
  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* pChannel,
                                          IPrintAsyncNotifyDataObject* pData) override;
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel* pChannel,
                                          IPrintAsyncNotifyDataObject* pData) override;
};

// Sending side: puts the monitor's reply into the sender's own list and wakes the sender.
class CFaxStatusAsyncResponseCallback : public CFaxStatusAsyncCallbackBase {
 public:
  using CFaxStatusAsyncCallbackBase::CFaxStatusAsyncCallbackBase;
  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* pChannel,
                                          IPrintAsyncNotifyDataObject* pData) override;
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel* pChannel,
                                          IPrintAsyncNotifyDataObject* pData) override;
};

// The job text of a received payload, read within the size the data object reports.
std::u16string PayloadText(const BYTE* pData, ULONG cbData);
// Classifications of the low 16 bits of a result, with their trace texts; true for a success.
bool ClassifyRegistrationResult(HRESULT hr);
bool ClassifySendResult(HRESULT hr);

}  // namespace ZuDovecastStatus
