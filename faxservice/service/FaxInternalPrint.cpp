/*
 * Drives a fax report print on top of CInternalPrintBase, adding repeated attempts and fixed
 * pauses around the base's start and wait. CreateFaxInternalPrint builds the object and
 * initialises it before handing it out; a caller then starts a page, waits on it or cancels it,
 * and calls Finish. The pauses are plain sleeps on the calling thread, so starting and waiting
 * block for seconds even when all goes well on the device.
 */
#include "faxservice/service/FaxInternalPrint.h"

#include "faxservice/service/FaxInternalPrintCreate.h"
#include "faxservice/service/HandOut.h"
#include "foundation/logging/Logging.h"

#include <new>
#include "platform/kernel/Time.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

constexpr int kAttempts = 3;
constexpr DWORD kStartPause = 5000;
constexpr DWORD kWaitPause = 8000;
// These two are compared with what GetJobState delivers and steer the wait loop: 6 ends it at
// once, 2 asks for another pass.
constexpr uint32_t kStateProcessingError = 2;
constexpr uint32_t kStateCompleted = 6;

}  // namespace

CFaxInternalPrint::CFaxInternalPrint(std::set<uint32_t> pages) : CInternalPrintBase(std::move(pages)) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxInternalPrint::CFaxInternalPrint");
}

CFaxInternalPrint::~CFaxInternalPrint() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxInternalPrint::~CFaxInternalPrint");
}

HRESULT CFaxInternalPrint::Initialize(ZuDeviceManager::IDevice* pDevice, IXmlDocumentFactory* pFactory,
                                      IXmlDocumentCache* pCache, ZuIOStack::IHTTPClient* pClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxInternalPrint::Initialize");
  return zuLog.SetResult(CInternalPrintBase::Initialize(pDevice, pFactory, pCache, pClient));
}

// Blocks for 5 s when the first attempt succeeds and for at least 15 s (3 x 5000 ms) when all
// three fail. The result is that of the last attempt made.
HRESULT CFaxInternalPrint::StartFaxInternalPrint(ZuUtils::IProgress* pProgress, DWORD dwPage) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxInternalPrint::StartFaxInternalPrint");
  HRESULT hr = E_FAIL;
  for (int i = 0; i < kAttempts; ++i) {
    hr = StartInternalPrint(dwPage, pProgress);
    Sleep(kStartPause);
    if (SUCCEEDED(hr)) break;
  }
  return zuLog.SetResult(hr);
}

// The page number is ignored: the base cancels without being told a page.
HRESULT CFaxInternalPrint::CancelFaxInternalPrint(DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxInternalPrint::CancelFaxInternalPrint");
  return zuLog.SetResult(CancelInternalPrint());
}

// The budget is passed in full to every pass, not shared among them: with 60000 ms, three passes
// may be given 180 s in all, plus 24 s of pauses.
HRESULT CFaxInternalPrint::WaitOnFaxInternalPrint(bool bWaitForCompletion, DWORD dwBudgetMs,
                                                  ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxInternalPrint::WaitOnFaxInternalPrint");
  HRESULT hr = E_FAIL;
  for (int i = 0; i < kAttempts; ++i) {
    hr = WaitOnInternalPrint(bWaitForCompletion, dwBudgetMs, pProgress);
    uint32_t ulState = 0;
    // A state that cannot be read counts as 0, which is neither completed nor in error, so the
    // loop pauses once and ends.
    if (FAILED(GetJobState(ulState))) ulState = 0;
    if (ulState == kStateCompleted) break;
    Sleep(kWaitPause);
    // Only the processing error leads to another pass. The loop never looks at hr, so a failed
    // wait is not repeated on its own account.
    if (ulState != kStateProcessingError) break;
  }
  return zuLog.SetResult(hr);
}

void CFaxInternalPrint::Finish() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxInternalPrint::Finish");
  CInternalPrintBase::Finish();
}

}  // namespace ZuDeviceModel

namespace ZuDeviceModel {

// The set is copied element by element because DWORD and uint32_t may be distinct types, and their
// sets then do not convert. If the allocation fails, ppPrint is not written.
HRESULT CreateFaxInternalPrint(const std::set<DWORD>& pages, ZuDeviceManager::IDevice* pDevice,
                               IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                               ZuIOStack::IHTTPClient* pClient, IFaxInternalPrint** ppPrint) {
  CFaxInternalPrint* pPrint = new (std::nothrow) CFaxInternalPrint(std::set<uint32_t>(pages.begin(), pages.end()));
  if (pPrint == nullptr) return E_OUTOFMEMORY;
  return HandOut(pPrint, ppPrint, [&](CFaxInternalPrint* p) { return p->Initialize(pDevice, pFactory, pCache, pClient); });
}

}  // namespace ZuDeviceModel
