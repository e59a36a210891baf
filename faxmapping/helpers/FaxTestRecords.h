#pragma once
// The records of the fax line test: which checks the device reports, and the results of one test.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

// The reader only ever sets a flag; the caller chooses the starting values.
struct FaxTestSupportData {
  bool SelfTest = false;
  bool PortTest = false;
  bool JackTest = false;
  bool WireTest = false;
  bool LineTest = false;
  bool DialToneTest = false;
  bool LineNoiseTest = false;
};

// Results: 1 passed, 2 failed, 3 not performed, 0 a token that is none of these.
constexpr DWORD kFaxTestPassed = 1;
constexpr DWORD kFaxTestFailed = 2;
constexpr DWORD kFaxTestNotPerformed = 3;

struct FaxTestStatusData {
  std::u16string Text1;  // the five texts travel with the record; nothing fills or reads them
  std::u16string Text2;
  std::u16string Text3;
  std::u16string Text4;
  DWORD OverallResult = kFaxTestNotPerformed;
  DWORD SelfTestResult = kFaxTestNotPerformed;
  DWORD PortTestResult = kFaxTestNotPerformed;
  DWORD JackTestResult = kFaxTestNotPerformed;
  DWORD WireTestResult = kFaxTestNotPerformed;
  DWORD LineTestResult = kFaxTestNotPerformed;
  DWORD DialToneTestResult = kFaxTestNotPerformed;
  DWORD LineNoiseTestResult = kFaxTestNotPerformed;
  std::u16string Text5;
};

}  // namespace ZuDeviceModel
