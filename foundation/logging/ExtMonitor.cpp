/*
 * Creates the COM object whose class identifier stands in the registry and passes it the names of
 * entered and left classes and functions. Configure reads the identifier and flags from the open
 * process key, ends the monitor in place, then creates and starts the next one. Notify turns each
 * event into a call on the object, and its end case also drops the reference. One recursive lock
 * guards the pointer, the flags and the last class name, so Configure can call Notify while
 * holding it.
 */
#include "foundation/logging/ExtMonitorSettings.h"
#include "foundation/logging/SpoolerProcess.h"

#include <vector>

namespace ZuLogging {
namespace {

void ReadString(HKEY hKey, LPCWSTR pszName, std::u16string& wsValue) {
  DWORD dwType = 0, cb = 0;
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS || dwType != REG_SZ ||
      cb > 0x10000) {
    return;
  }
  // The spare zeroed element ends the text even when the stored data has no terminator: 6 bytes
  // give 3 + 1 elements.
  std::vector<WCHAR> buffer(cb / sizeof(WCHAR) + 1, 0);
  cb = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(buffer.data()), &cb) ==
          ERROR_SUCCESS &&
      dwType == REG_SZ) {
    wsValue = buffer.data();
  }
}

void ReadDword(HKEY hKey, LPCWSTR pszName, DWORD& dwValue) {
  DWORD dwType = 0, dwData = 0, cb = sizeof dwData;
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwData), &cb) == ERROR_SUCCESS &&
      dwType == REG_DWORD && cb == sizeof dwData) {
    dwValue = dwData;
  }
}

// Freed however the monitor's call ends (a structured exception translated inside it included).
class CBstr {
 public:
  explicit CBstr(LPCWSTR psz) : m_bstr(SysAllocString(psz)) {}
  ~CBstr() { SysFreeString(m_bstr); }
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;
  operator BSTR() const { return m_bstr; }

 private:
  BSTR m_bstr;
};

constexpr DWORD kAllContexts = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

}  // namespace

CExtMonitorSettings::~CExtMonitorSettings() {
  if (m_pMonitor != nullptr) m_pMonitor->Release();
  if (m_bComInitialized) CoUninitialize();
}

bool CExtMonitorSettings::HasMonitor() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_pMonitor != nullptr;
}

void CExtMonitorSettings::Configure(HKEY hProcessKey, const std::u16string& wsExecutable) {
  // A privileged host never loads a component that a user's registry names.
  if (IsSpoolerProcess()) return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  std::u16string wsClsid;
  ReadString(hProcessKey, u"ExtMonitorCLSID", wsClsid);
  if (wsClsid.empty()) return;
  ReadDword(hProcessKey, u"ExtMonitorFlags", m_dwFlags);
  if (wsClsid == m_wsClsid) return;
  // Stored before the object is created, so an identifier that fails is not tried again until the
  // value changes. The flags above are taken over even when the identifier is unchanged.
  m_wsClsid = wsClsid;
  CLSID clsid{};
  if (FAILED(CLSIDFromString(wsClsid.c_str(), &clsid))) return;
  if (!m_bComInitialized && SUCCEEDED(CoInitialize(nullptr))) m_bComInitialized = true;
  // A malformed identifier has returned above and leaves the old monitor running; one that parses
  // but cannot be created leaves none.
  Notify(kEnd, wsExecutable.c_str());
  void* pv = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, kAllContexts, IID_ILogExtMonitor, &pv)) || pv == nullptr) return;
  m_pMonitor = static_cast<ILogExtMonitor*>(pv);
  // A new monitor has heard of no class yet.
  m_wsLastClass.clear();
  std::u16string wsParmFile;
  ReadString(hProcessKey, u"ExtMonitorParmFile", wsParmFile);
  Notify(kStart, wsParmFile.c_str());
}

HRESULT CExtMonitorSettings::Notify(int nKind, LPCWSTR pszText) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_pMonitor == nullptr || pszText == nullptr) return E_NOTIMPL;
  CBstr bstr(*pszText != 0 ? pszText : u"<unknown>");
  HRESULT hr = E_NOTIMPL;
  switch (nKind) {
    case kStart:
      hr = m_pMonitor->Start(bstr, bstr);
      break;
    case kEnd:
      hr = m_pMonitor->End(bstr);
      m_pMonitor->Release();
      m_pMonitor = nullptr;
      break;
    case kClassEntered:
      if (m_wsLastClass != pszText) {
        if (m_dwFlags & kExtMonitorClasses) hr = m_pMonitor->ClassEntered(bstr);
        // Remembered even when the flag is off, so switching the flag on reports nothing until a
        // different class is entered.
        m_wsLastClass = pszText;
      }
      break;
    case kFunctionEntered:
      if (m_dwFlags & kExtMonitorEntered) hr = m_pMonitor->FunctionEntered(bstr);
      break;
    case kFunctionLeft:
      if (m_dwFlags & kExtMonitorLeft) hr = m_pMonitor->FunctionLeft(bstr);
      break;
    default:
      break;
  }
  return hr;
}

}  // namespace ZuLogging
