// A traced program for the integration tests: it runs a few traced calls through the Utils module, in phases.
// Between two phases it sets the ready event, waits for the go event and moves its virtual clock past the
// poll interval, so that a test can change the registry or hold the log file in between.
//   zu-log-demo [phases [ready-event go-event]]
#include <cstdlib>
#include <optional>

#include "foundation/logging/Logging.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuDemo {

void Work(int nPhase);

HRESULT OpenThing(LPCWSTR pszName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDemo::CDemo::OpenThing", u"pszName = %s", pszName);
  ZU_LOG(ZuLogging::kLogInfo, u"opening %s", pszName);
  // Win32 codes are kept as they are, so the exit shows "Access is denied.".
  return zuLog.SetResult(static_cast<HRESULT>(ERROR_ACCESS_DENIED));
}

bool IsReady() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDemo::CDemo::IsReady");
  return zuLog.Return(false);
}

void Run(int nPhase) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDemo::CDemo::Run", u"nPhase = %d", nPhase);
  ZU_LOG(ZuLogging::kLogInfo1, u"phase %d starts", nPhase);
  OpenThing(u"fax.tif");
  IsReady();
  ZU_LOG(ZuLogging::kLogWarning, u"a warning");
  ZU_LOG(ZuLogging::kLogError, u"an error: 0x%08X", 0x83E80001u);
  Work(nPhase);
}

// Static objects that trace. The first is built before any module and traces only in its destructor, which runs
// after the Utils module is gone at exit: its trace object gets a null module and writes nothing. The second
// builds the module from its constructor, before main.
class CStaticUser {
 public:
  explicit CStaticUser(bool bTraceNow) {
    if (!bTraceNow) return;
    ZU_LOG_FUNCTION(u"ZuDemo::CStaticUser::CStaticUser");
    ZU_LOG(ZuLogging::kLogInfo, u"traced from a static constructor");
  }
  ~CStaticUser() {
    ZU_LOG_FUNCTION(u"ZuDemo::CStaticUser::~CStaticUser");
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"traced from a static destructor");
  }
};
CStaticUser g_LastToGo(false);
CStaticUser g_FirstToTrace(true);

}  // namespace ZuDemo

int main(int argc, char** argv) {
  int nPhases = argc > 1 ? std::atoi(argv[1]) : 1;
  HANDLE hReady = argc > 3 ? OpenEventW(EVENT_ALL_ACCESS, FALSE, zu::ToUtf16(argv[2]).c_str()) : nullptr;
  HANDLE hGo = argc > 3 ? OpenEventW(EVENT_ALL_ACCESS, FALSE, zu::ToUtf16(argv[3]).c_str()) : nullptr;
  // Phases pass the poll interval on a virtual clock; a single run keeps real time.
  std::optional<zu::VirtualClock> clock;
  if (hReady != nullptr && hGo != nullptr) clock.emplace();
  for (int nPhase = 1; nPhase <= nPhases; ++nPhase) {
    ZuDemo::Run(nPhase);
    if (nPhase == nPhases || hReady == nullptr || hGo == nullptr) continue;
    SetEvent(hReady);
    WaitForSingleObject(hGo, INFINITE);
    clock->Advance(31000);
  }
  return 0;
}
