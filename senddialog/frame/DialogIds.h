#pragma once
// The numbers the send dialog shares with its user-interface library: pages, dialog modes, the library's item
// and target identifiers, the dialogs of ShowDialog and the codes of the session.
#include "platform/base/WinError.h"

namespace ZuDovecastBusinessLogicLib {

enum DialogPage : INT {
  kPageMain = 9,
  kPageRecipients = 18,
  kPageCoverPage = 40,
  kPageSettings = 92,
  kPageFrame = 99,
};

enum DialogMode : DWORD {
  kModeMain = 0,
  kModeRecipients = 1,
  kModeCoverPage = 2,
};

// The dialogs and messages of the front end (IUISide::Call).
enum FrontEndDialog : DWORD {
  kDialogSend = 1,
  kDialogConnectionError = 3,
  kDialogDeviceBusy = 4,
  kDialogCredentials = 5,
  kDialogGuest = 6,
  kDialogFaxDisabled = 7,
  kDialogFaxPanelDisabled = 8,
};

// Answers of the error dialogs.
constexpr DWORD kAnswerCancel = 2;
constexpr DWORD kAnswerRetry = 4;

// Items and targets of the library.
constexpr INT kItemSendButton = 12324;
constexpr DWORD kTargetMessages = 28000;
constexpr DWORD kTargetRecipients = 28010;
constexpr DWORD kTargetScanSelection = 28051;
constexpr DWORD kTargetCoverPage = 28085;
constexpr DWORD kTargetCoverPreview = 28087;
constexpr DWORD kTargetScanNotice = 37000;

// String identifiers used by more than one file.
constexpr UINT IDS_STARTING_UP = 15002;
constexpr UINT IDS_SEND = 29000;
// The progress message that carries a text to show.
constexpr DWORD kProgressMessageText = 1;
constexpr UINT IDS_HOME_FAX = 29105;
constexpr UINT IDS_BUSINESS_FAX = 29106;

// Results of Main and of the device session.
constexpr DWORD kMainGuest = 31;
constexpr DWORD kFaxDisabled = 99;
constexpr DWORD kFaxPanelDisabled = 98;
constexpr HRESULT E_ZU_DEVICE_BUSY = static_cast<HRESULT>(0x83E8FFFC);
constexpr HRESULT E_ZU_NETWORK_UNREACHABLE = static_cast<HRESULT>(0x83E8FFFB);
constexpr HRESULT E_ZU_USB_UNREACHABLE = static_cast<HRESULT>(0x83E8FFFA);
constexpr HRESULT E_ZU_STOPPED = static_cast<HRESULT>(0x83E8FFFE);

}  // namespace ZuDovecastBusinessLogicLib
