/*
 * Finds out whether a device's fax service can be opened and whether fax is enabled on it, without
 * freezing the calling window. RunFirewallTest copies the device ID into a shared block, starts a
 * worker thread and pumps messages until the thread ends or nothing happens for too long. The
 * worker runs ServiceTest, or a substitute set by a test, and leaves the result in the block.
 * Caller and worker each hold one reference to that block, so either may finish first.
 */
#include "senddialog/session/FirewallTest.h"

#include <atomic>
#include <new>

#include "datamodel/productinfo/ProductSettings.h"
#include "faxservice/servicemodellib/FaxService.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/DeviceIDUtils.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComTypes.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/user/Message.h"
#include "senddialog/session/NullProgress.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuFirewallTest {

namespace {

// Null selects the real ServiceTest. The worker reads this when it runs, so a substitute must be
// set before RunFirewallTest is called.
std::atomic<ServiceTestFn> g_pfnServiceTest{nullptr};
std::atomic<LONG> g_nLiveBlocks{0};

// Shared by the caller and the test thread; whichever lets go last frees it, so a thread that outlives the
// caller's time-out still writes into a valid block.
struct TestBlock {
  WCHAR szDeviceID[kDeviceIDUnits];
  INT nResult;
  DWORD dwServiceType;
  std::atomic<LONG> nRefs;
};

TestBlock* NewBlock() {
  TestBlock* pBlock = new (std::nothrow) TestBlock{};
  if (pBlock) {
    // One reference for the caller and one for the thread, both counted before the thread exists,
    // so a fast thread cannot free the block under the caller.
    pBlock->nRefs = 2;
    ++g_nLiveBlocks;
  }
  return pBlock;
}

void ReleaseBlock(TestBlock* pBlock, LONG nRefs = 1) {
  // fetch_sub returns the count before the subtraction, so equality means it has reached zero.
  // From 2, the first release sees 2 and keeps the block; the second sees 1 and deletes it.
  if (pBlock->nRefs.fetch_sub(nRefs) == nRefs) {
    delete pBlock;
    --g_nLiveBlocks;
  }
}

DWORD WINAPI TestThread(LPVOID pParameter) {
  auto* pBlock = static_cast<TestBlock*>(pParameter);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    // nResult is left at kTestNotDone, which is what the caller then reports. The thread's exit
    // code is not read.
    ReleaseBlock(pBlock);
    return 1;
  }
  const std::u16string wsDeviceID(pBlock->szDeviceID);
  const ServiceTestFn pfnTest = g_pfnServiceTest.load();
  const HRESULT hr = (pfnTest ? pfnTest : &CFirewallTest::ServiceTest)(wsDeviceID, pBlock->dwServiceType);
  // Must be stored before the reference is released, since the block may be gone right after that.
  pBlock->nResult = hr;
  CoUninitialize();
  ReleaseBlock(pBlock);
  return 1;
}

}  // namespace

HRESULT CFirewallTest::RunFirewallTest(std::u16string wsDeviceID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFirewallTest::CFirewallTest::RunFirewallTest", u"device = %s", wsDeviceID.c_str());
  // Cut to the field, it would name another device.
  if (wsDeviceID.size() >= kDeviceIDUnits) return zuLog.SetResult(E_INVALIDARG);
  TestBlock* pBlock = NewBlock();
  if (pBlock == nullptr) return zuLog.SetResult(ZU_E_FIREWALL_TEST);
  pBlock->nResult = kTestNotDone;
  // copy adds no terminator. The block starts zeroed and the length check leaves at least one unit
  // free, so the string still ends properly.
  wsDeviceID.copy(pBlock->szDeviceID, wsDeviceID.size());
  pBlock->dwServiceType = ZuDeviceModel::kServiceTypeFax;

  HANDLE hThread = CreateThread(nullptr, 0, &TestThread, pBlock, 0, nullptr);
  if (hThread == nullptr) {
    // The thread never started, so the caller gives up its share as well.
    ReleaseBlock(pBlock, 2);
    return zuLog.SetResult(ZU_E_FIREWALL_TEST);
  }
  HRESULT hrResult = kTestNotDone;
  for (;;) {
    MSG msg;
    // The queue is emptied before each wait because the wait wakes only for input that is new
    // since the last look. The wait also starts afresh on every pass, so kQuietWaitMs limits a
    // quiet spell and not the whole test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const DWORD dwWait = MsgWaitForMultipleObjectsEx(1, &hThread, kQuietWaitMs, QS_ALLINPUT, MWMO_ALERTABLE);
    // With a single handle this value means the thread has ended and nResult is final. A new
    // message gives WAIT_OBJECT_0 + 1 and goes round the loop again.
    if (dwWait == WAIT_OBJECT_0) {
      hrResult = pBlock->nResult;
      break;
    }
    if (dwWait == WAIT_TIMEOUT) {
      ZU_LOG(ZuLogging::kLogError, u"The firewall test did not end within %u ms.", kQuietWaitMs);
      hrResult = ZU_E_FIREWALL_TEST;
      break;
    }
  }
  // Closing the handle does not stop the thread. After a time-out it runs on with its own
  // reference and frees the block when it ends.
  CloseHandle(hThread);
  ReleaseBlock(pBlock);
  return zuLog.SetResult(hrResult);
}

// Returns S_OK when fax is on, kFaxOff when it is off and kTestNotDone when the settings cannot be
// read. Failures to open the service or session have their own codes.
HRESULT CFirewallTest::ServiceTest(const std::u16string& wsDeviceID, DWORD dwServiceType) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFirewallTest::CFirewallTest::ServiceTest", u"device = %s, type = %u", wsDeviceID.c_str(),
                       dwServiceType);
  ZuUtils::CZuDeviceID deviceId;
  if (!deviceId.Set(wsDeviceID)) return zuLog.SetResult(E_INVALIDARG);
  ZuDeviceModel::CServiceModelFactory factory;
  ZuUtils::CNullProgress progress;
  ZuDeviceModel::IServiceModelBase* pService = nullptr;
  const HRESULT hrOpen = factory.CreateServiceAccess(dwServiceType, deviceId.m_wsValue.c_str(),
                                                     static_cast<DWORD>(deviceId.m_IOType), &progress, &pService,
                                                     false, true);
  if (FAILED(hrOpen)) {
    // An object may be handed over even on failure, so it is disposed here too.
    if (pService) pService->Dispose();
    return zuLog.SetResult(ZuDeviceModel::ZU_E_SERVICE_DEVICE_NOT_OPENED);
  }
  if (pService == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  auto* pFax = dynamic_cast<ZuDeviceModel::IFaxService*>(pService);
  if (pFax == nullptr) {
    pService->Dispose();
    return zuLog.SetResult(E_NOINTERFACE);
  }
  HRESULT hr = pService->OpenSession(nullptr, 0);
  if (FAILED(hr)) {
    // The session is closed even though opening it failed, and an error from closing takes
    // precedence over the first one.
    const HRESULT hrClose = pService->CloseSession();
    pService->Dispose();
    return zuLog.SetResult(FAILED(hrClose) ? hrClose : hr);
  }
  ZuDeviceModel::IProductSettings* pSettings = nullptr;
  hr = pFax->GetProductSettings(&pSettings);
  if (SUCCEEDED(hr) && pSettings != nullptr) {
    ZuDeviceModel::ProductSettingsRecord record;
    hr = SUCCEEDED(pSettings->GetProductSettings(record, &progress)) ? (record.bFaxEnabled ? S_OK : kFaxOff)
                                                                      : kTestNotDone;
    pSettings->Dispose();
  } else if (SUCCEEDED(hr)) {
    hr = kTestNotDone;
  }
  const HRESULT hrClose = pService->CloseSession();
  // A failed close overrides the answer already found, even S_OK.
  if (FAILED(hrClose)) hr = hrClose;
  pService->Dispose();
  return zuLog.SetResult(hr);
}

void CFirewallTest::SetServiceTestForTesting(ServiceTestFn pfnTest) { g_pfnServiceTest = pfnTest; }

// A block abandoned after a time-out still counts until its thread has finished.
LONG CFirewallTest::LiveTestBlocksForTesting() { return g_nLiveBlocks.load(); }

}  // namespace ZuFirewallTest
