#pragma once
// The records of the device's fax configuration: the setup wizard's settings as read and as sent, and the fax
// forwarding settings. Enumerated fields count from 1 in schema order, 0 for none.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

struct FaxSetupWizardData {
  std::u16string CompanyName;
  std::u16string PhoneNumber;
  LONG FaxRingsToAnswer = 0;
  DWORD ReceiveAnswerMode = 0;
  DWORD ReceiveDistinctiveRing = 0;
  DWORD DetectDialTone = 0;  // 1 enabled, 2 disabled; read only, never sent
  DWORD SendNumberPrefixUsed = 0;
  DWORD AdditionalPhoneLine = 0;
  std::u16string FaxNumberPrefix;
  DWORD SystemAutoPrintConfirmation = 0;
  bool AdditionalPhoneLineSupported = false;  // set by the caller: AdditionalPhoneLine is sent only then
  bool SystemSetupComplete = false;           // set by the caller: the payload marks the setup complete
  DWORD DefaultTray = 0;
};

// What the setup payload sends (DetectDialTone has no place here).
struct FaxSetupWizardSettings {
  std::u16string CompanyName;
  std::u16string PhoneNumber;
  DWORD ReceiveDistinctiveRing = 0;
  DWORD AdditionalPhoneLine = 0;
  bool AdditionalPhoneLineSupported = false;
  bool SystemSetupComplete = false;
  LONG FaxRingsToAnswer = 0;
  DWORD ReceiveAnswerMode = 0;
  std::u16string FaxNumberPrefix;
  DWORD SendNumberPrefixUsed = 0;
  DWORD SystemAutoPrintConfirmation = 0;
  DWORD DefaultTray = 0;
};

struct FaxForwardingData {
  DWORD ReceiveForward = 0;  // 1 forward, 2 none, 3 printAndForward
  std::u16string FaxForwardingNumber;
  SYSTEMTIME ForwardStartTime = {};
  SYSTEMTIME ForwardStopTime = {};
};

}  // namespace ZuDeviceModel
