#pragma once
// Whether a network device answers at all before the send dialog opens: its fax service is opened and its
// product settings read on a thread of its own, while the caller keeps its window messages flowing.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFirewallTest {

constexpr HRESULT ZU_E_FIREWALL_TEST = static_cast<HRESULT>(0x83E8E7F8);
// The exchange has not ended: the thread's result before it writes one, or a product-settings read that failed.
constexpr HRESULT kTestNotDone = 31;
constexpr HRESULT kFaxOff = 99;
constexpr DWORD kQuietWaitMs = 120000;
constexpr size_t kDeviceIDUnits = 260;

using ServiceTestFn = HRESULT (*)(const std::u16string& wsDeviceID, DWORD dwServiceType);

class CFirewallTest {
 public:
  explicit CFirewallTest(WORD wLanguage) : m_wLanguage(wLanguage) {}
  virtual ~CFirewallTest() = default;

  // 0 (fax on), 99 (fax off), ZU_E_FIREWALL_TEST when the test could not run or did not end within 120000 ms of
  // quiet, or the service test's error. An identifier that does not fit the test block gives E_INVALIDARG.
  HRESULT RunFirewallTest(std::u16string wsDeviceID);

  // The work done on the thread: opens the device's service of that type and reads its product settings.
  static HRESULT ServiceTest(const std::u16string& wsDeviceID, DWORD dwServiceType);

  // A test puts its own service test in place; null brings back ServiceTest.
  static void SetServiceTestForTesting(ServiceTestFn pfnTest);
  // Test blocks not yet freed (the caller's and late threads' alike).
  static LONG LiveTestBlocksForTesting();

 private:
  WORD m_wLanguage;
};

}  // namespace ZuFirewallTest
