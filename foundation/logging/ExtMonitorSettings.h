#pragma once
// The external monitor: a COM object named in the registry ("ExtMonitorCLSID") that is told about the classes
// and functions entered and left.
#include <mutex>
#include <string>

#include "foundation/logging/SharedMemBlock.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"

namespace ZuLogging {

// {6A1C2E0B-3F5D-4B8A-9E27-5C1D0F4A7B93}
DEFINE_GUID(IID_ILogExtMonitor, 0x6a1c2e0b, 0x3f5d, 0x4b8a, 0x9e, 0x27, 0x5c, 0x1d, 0x0f, 0x4a, 0x7b, 0x93);

struct ILogExtMonitor : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Start(BSTR bstrParmFile, BSTR bstrParmFileAgain) = 0;
  virtual HRESULT STDMETHODCALLTYPE End(BSTR bstrExecutable) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClassEntered(BSTR bstrClass) = 0;
  virtual HRESULT STDMETHODCALLTYPE FunctionEntered(BSTR bstrFunction) = 0;
  virtual HRESULT STDMETHODCALLTYPE FunctionLeft(BSTR bstrFunction) = 0;
};

// "ExtMonitorFlags".
constexpr DWORD kExtMonitorClasses = 0x1;
constexpr DWORD kExtMonitorEntered = 0x2;
constexpr DWORD kExtMonitorLeft = 0x4;

class CExtMonitorSettings : public CSharedMemBlockBase {
 public:
  enum NotifyKind { kStart = 0, kEnd = 1, kClassEntered = 2, kFunctionEntered = 3, kFunctionLeft = 4 };

  ~CExtMonitorSettings() override;

  // Reads the monitor's values from the open process key; a new class identifier ends the current monitor and
  // starts the new one. Never creates a monitor in the spooler-side host.
  void Configure(HKEY hProcessKey, const std::u16string& wsExecutable);
  // E_NOTIMPL without a monitor or a text (null), or when the flags leave the call out; an empty text is
  // sent as "<unknown>".
  HRESULT Notify(int nKind, LPCWSTR pszText);
  bool HasMonitor();

  ILogExtMonitor* m_pMonitor = nullptr;
  bool m_bComInitialized = false;
  std::u16string m_wsClsid;
  std::u16string m_wsLastClass;
  DWORD m_dwFlags = 0;

 private:
  // Modules of several threads notify; the configuration changes under the registry read.
  std::recursive_mutex m_Lock;
};

}  // namespace ZuLogging
