#pragma once
// Print asynchronous notifications: a listener registers for a printer name and a notification type; a sender
// opens a channel to that printer and type, sends data objects and, in a bidirectional conversation, receives
// the listener's replies. The router is shared by the processes of one ZU_ROOT; every callback of a registration
// or of a channel runs on a thread of its own (one per registration, one per sending channel).
#include "platform/base/Export.h"
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/com/Unknown.h"

using PrintAsyncNotificationType = GUID;

enum PrintAsyncNotifyUserFilter { kPerUser = 0, kAllUsers = 1 };
enum PrintAsyncNotifyConversationStyle { kBiDirectional = 0, kUniDirectional = 1 };

// Interface identifiers of this layer (its COM is not binary compatible with Windows).
DEFINE_GUID(IID_IPrintAsyncNotifyDataObject, 0x6a3c8d41, 0x2f07, 0x4b6e, 0x9d, 0x15, 0x3e, 0x0b, 0x7a, 0x52, 0xc1, 0x88);
DEFINE_GUID(IID_IPrintAsyncNotifyChannel, 0x6a3c8d42, 0x2f07, 0x4b6e, 0x9d, 0x15, 0x3e, 0x0b, 0x7a, 0x52, 0xc1, 0x88);
DEFINE_GUID(IID_IPrintAsyncNotifyCallback, 0x6a3c8d43, 0x2f07, 0x4b6e, 0x9d, 0x15, 0x3e, 0x0b, 0x7a, 0x52, 0xc1, 0x88);
// The platform's release notification: no payload, only acknowledged.
DEFINE_GUID(NOTIFICATION_RELEASE, 0xba9a5027, 0xa70e, 0x4ae7, 0x9b, 0x7d, 0xeb, 0x3e, 0x06, 0xad, 0x41, 0x57);

struct IPrintAsyncNotifyDataObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AcquireData(BYTE** ppNotificationData, ULONG* pSize,
                                                PrintAsyncNotificationType** ppSchema) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseData() = 0;
};

struct IPrintAsyncNotifyChannel : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SendNotification(IPrintAsyncNotifyDataObject* pData) = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseChannel(IPrintAsyncNotifyDataObject* pData) = 0;
};

struct IPrintAsyncNotifyCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* pChannel,
                                                  IPrintAsyncNotifyDataObject* pData) = 0;
  virtual HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel* pChannel,
                                                  IPrintAsyncNotifyDataObject* pData) = 0;
};

// Results; callers classify them by their low 16 bits.
constexpr HRESULT PRINTASYNC_S_PARTIAL_DELIVERY = MAKE_HRESULT(0, FACILITY_ITF, 0x0005);
constexpr HRESULT PRINTASYNC_E_NOT_DELIVERED = MAKE_HRESULT(1, FACILITY_ITF, 0x0006);
constexpr HRESULT PRINTASYNC_S_NO_LISTENERS = MAKE_HRESULT(0, FACILITY_ITF, 0x0007);
constexpr HRESULT PRINTASYNC_E_CHANNEL_CLOSED = MAKE_HRESULT(1, FACILITY_ITF, 0x0008);
constexpr HRESULT PRINTASYNC_E_CHANNEL_NOT_OPEN = MAKE_HRESULT(1, FACILITY_ITF, 0x000B);
constexpr HRESULT PRINTASYNC_E_ALREADY_REGISTERED = MAKE_HRESULT(1, FACILITY_ITF, 0x000F);
constexpr HRESULT PRINTASYNC_E_CHANNEL_ACQUIRED = MAKE_HRESULT(1, FACILITY_ITF, 0x0010);
constexpr HRESULT PRINTASYNC_E_MAX_DATA = MAKE_HRESULT(1, FACILITY_ITF, 0x0012);
constexpr HRESULT PRINTASYNC_E_INVALID_TYPE = MAKE_HRESULT(1, FACILITY_ITF, 0x0014);
constexpr HRESULT PRINTASYNC_E_MAX_REGISTRATIONS = MAKE_HRESULT(1, FACILITY_ITF, 0x0015);

// Largest payload a notification carries.
constexpr ULONG kPrintAsyncMaxData = 10u * 1024u * 1024u;

// "winspool.drv"
HRESULT RegisterForPrintAsyncNotifications(LPCWSTR pszName, PrintAsyncNotificationType* pNotificationType,
                                           PrintAsyncNotifyUserFilter eUserFilter,
                                           PrintAsyncNotifyConversationStyle eConversationStyle,
                                           IPrintAsyncNotifyCallback* pCallback, HANDLE* phNotify);
HRESULT UnRegisterForPrintAsyncNotifications(HANDLE hNotify);
// "spoolss.dll". The channel is made even when nobody listens: its sends then answer PRINTASYNC_S_NO_LISTENERS.
HRESULT RouterCreatePrintAsyncNotificationChannel(LPCWSTR pName, PrintAsyncNotificationType* pNotificationType,
                                                  PrintAsyncNotifyUserFilter eUserFilter,
                                                  PrintAsyncNotifyConversationStyle eConversationStyle,
                                                  IPrintAsyncNotifyCallback* pCallback,
                                                  IPrintAsyncNotifyChannel** ppIAsynchNotification);

using PFN_RegisterForPrintAsyncNotifications = decltype(&RegisterForPrintAsyncNotifications);
using PFN_UnRegisterForPrintAsyncNotifications = decltype(&UnRegisterForPrintAsyncNotifications);
using PFN_RouterCreatePrintAsyncNotificationChannel = decltype(&RouterCreatePrintAsyncNotificationChannel);
