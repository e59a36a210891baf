/*
 * Defines the accessors of the log modules, all from one macro. The first call builds the module
 * in a function-local static and later calls return the same pointer, until a separate state
 * variable makes the accessor answer null at exit. The build date and poll interval are shared,
 * while each module gives its own name and build time.
 */
#include "foundation/logging/LogModules.h"

#include <atomic>

namespace ZuLogging::Modules {
namespace {

constexpr const WCHAR* kBuildDate = u"Apr 20 2021";
constexpr DWORD kPollSeconds = 30;

enum State : int { kNotBuilt = 0, kLive = 1, kGone = 2 };

// Holds one module in its accessor's function-local static. The state lives beside it in constant-initialised
// storage, so that after the module's destruction at exit the accessor answers null instead of a dead object.
class CModuleSlot {
 public:
  CModuleSlot(std::atomic<int>& state, LPCWSTR pszName, LPCWSTR pszBuildTime)
      : m_State(state), m_Module(pszName, kBuildDate, pszBuildTime, kPollSeconds) {
    // Members are initialised before this body runs, so the state turns live only once the module
    // is built.
    m_State = kLive;
  }
  // Runs before m_Module is destroyed, so the accessor already answers null while the module is
  // being torn down.
  ~CModuleSlot() { m_State = kGone; }
  CModuleSlot(const CModuleSlot&) = delete;
  CModuleSlot& operator=(const CModuleSlot&) = delete;

  CLogModule* Get() { return m_State == kLive ? &m_Module : nullptr; }

 private:
  std::atomic<int>& m_State;
  CLogModule m_Module;
};

}  // namespace

// The state is tested before s_slot is touched, and being a constant-initialised atomic it needs
// no construction at run time. The literal u"" joins the stringised name, so Utils gives u"Utils":
// renaming an accessor also renames its module and therefore its registry key.
#define ZU_DEFINE_LOG_MODULE(name, buildTime)                \
  CLogModule* name() {                                       \
    static constinit std::atomic<int> s_state{kNotBuilt};    \
    if (s_state == kGone) return nullptr;                    \
    static CModuleSlot s_slot(s_state, u"" #name, buildTime); \
    return s_slot.Get();                                     \
  }

ZU_DEFINE_LOG_MODULE(CorvoAioUniFaxDLLLogObj, u"11:50:29")
ZU_DEFINE_LOG_MODULE(Utils, u"11:14:08")
ZU_DEFINE_LOG_MODULE(BusinessLogicLib, u"11:14:27")
ZU_DEFINE_LOG_MODULE(DeviceManagerLib, u"11:14:51")
ZU_DEFINE_LOG_MODULE(DiscoveryLibProxy, u"11:23:40")
ZU_DEFINE_LOG_MODULE(IONetworkProxyCom, u"11:23:41")
ZU_DEFINE_LOG_MODULE(FaxManagerLib, u"11:30:44")
ZU_DEFINE_LOG_MODULE(DovecastBusinessLogicLib, u"11:23:49")
ZU_DEFINE_LOG_MODULE(FaxStatusLibLog, u"11:17:43")
ZU_DEFINE_LOG_MODULE(FaxImageUtils, u"11:17:27")
ZU_DEFINE_LOG_MODULE(QueuePickerDlgLib, u"11:23:49")
ZU_DEFINE_LOG_MODULE(IOCommon, u"11:13:39")
ZU_DEFINE_LOG_MODULE(IOAbstraction, u"11:14:55")
ZU_DEFINE_LOG_MODULE(HTTPClientLib, u"11:15:07")
ZU_DEFINE_LOG_MODULE(VedraCommon, u"11:20:32")
ZU_DEFINE_LOG_MODULE(IOStub, u"11:14:33")
ZU_DEFINE_LOG_MODULE(IOUSB, u"11:14:00")
ZU_DEFINE_LOG_MODULE(FaxSoapLib, u"11:26:23")
ZU_DEFINE_LOG_MODULE(ServiceModelLib, u"11:25:33")
ZU_DEFINE_LOG_MODULE(FaxService, u"11:43:33")
ZU_DEFINE_LOG_MODULE(VEDRA_Fax, u"11:39:06")

}  // namespace ZuLogging::Modules
