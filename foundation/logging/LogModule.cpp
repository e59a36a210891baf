/*
 * Builds and tears down a log module. Both constructors bring the name to UTF-16 and pass it to
 * Construct, which opens the two shared blocks, creates the settings and raises m_bInitialized as
 * its last step. The destructor lowers that flag first and then gives the resources back while
 * holding the critical section.
 */
#include "foundation/logging/LogModule.h"

#include <new>

#include "foundation/logging/ExtMonitorSettings.h"
#include "foundation/logging/LogSettings.h"
#include "foundation/logging/LogTime.h"
#include "platform/base/WideText.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Module.h"

namespace ZuLogging {
namespace {

// A failed allocation gives null here instead of throwing.
CSharedMemBlockBase* CreateRegValues() { return new (std::nothrow) CLogRegValues; }
CSharedMemBlockBase* CreateExtMonitor() { return new (std::nothrow) CExtMonitorSettings; }

// The file-name part of the executable's path.
std::u16string ProcessImageName() {
  WCHAR szPath[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
  // A result that reaches the buffer size means the path was cut off, so the name is left empty
  // rather than wrong.
  if (n == 0 || n >= MAX_PATH) return u"";
  std::u16string path(szPath);
  size_t sep = path.find_last_of(u"\\/");
  return sep == std::u16string::npos ? path : path.substr(sep + 1);
}

}  // namespace

CLogModule::CLogModule(LPCWSTR pszModuleName, LPCWSTR pszBuildDate, LPCWSTR pszBuildTime, DWORD dwPollSeconds)
    : m_RegValues(CSharedMemBlock::Kind::RegValues), m_ExtMonitor(CSharedMemBlock::Kind::ExtMonitor) {
  // A null name becomes an empty one, since a std::u16string cannot be built from a null pointer.
  Construct(pszModuleName != nullptr ? pszModuleName : u"", pszBuildDate, pszBuildTime, dwPollSeconds);
}

CLogModule::CLogModule(LPCSTR pszModuleName, LPCWSTR pszBuildDate, LPCWSTR pszBuildTime, DWORD dwPollSeconds)
    : m_RegValues(CSharedMemBlock::Kind::RegValues), m_ExtMonitor(CSharedMemBlock::Kind::ExtMonitor) {
  std::u16string name;
  if (pszModuleName != nullptr) {
    // With length -1 the count includes the terminating null: "Utils" gives n = 6, and the second
    // resize drops the null to leave 5 characters.
    int n = MultiByteToWideChar(CP_ACP, 0, pszModuleName, -1, nullptr, 0);
    if (n > 0) {
      name.resize(static_cast<size_t>(n));
      MultiByteToWideChar(CP_ACP, 0, pszModuleName, -1, name.data(), n);
      name.resize(static_cast<size_t>(n) - 1);
    }
  }
  Construct(std::move(name), pszBuildDate, pszBuildTime, dwPollSeconds);
}

// Modules are built during static initialisation: nothing may escape, and a module that could not be built
// stays uninitialised and ignores every call.
void CLogModule::Construct(std::u16string wsModuleName, LPCWSTR pszBuildDate, LPCWSTR pszBuildTime,
                           DWORD dwPollSeconds) {
  CLastErrorRestore restore;
  // Stands outside the try block, so the destructor can enter and delete the section even when the
  // rest of the construction failed.
  InitializeCriticalSection(&m_cs);
  try {
    m_wsModuleName = std::move(wsModuleName);
    m_wsBuildStamp = std::u16string(pszBuildDate ? pszBuildDate : u"") + u" " + (pszBuildTime ? pszBuildTime : u"");
    // Kept in milliseconds: 0 seconds is taken as 30 and stored as 30000.
    m_dwPollInterval = (dwPollSeconds == 0 ? 30 : dwPollSeconds) * 1000;
    m_wsProcessIdText = zu::FormatW(u"[%ld] ", static_cast<LONG>(GetCurrentProcessId()));
    m_wsProcessImageName = ProcessImageName();
    m_RegValues.Open(&CreateRegValues);
    m_ExtMonitor.Open(&CreateExtMonitor);
    m_pSettings = std::make_unique<CLogSettings>();
    m_llPreviousLine = CLogTime::Counter();
    m_bInitialized = true;
  } catch (...) {
    m_bInitialized = false;
  }
}

CLogModule::~CLogModule() {
  CLastErrorRestore restore;
  EnterCriticalSection(&m_cs);
  m_bInitialized = false;
  m_pSettings.reset();
  m_ExtMonitor.Release();
  m_RegValues.Release();
  m_Queue.clear();
  // The section is left before it is deleted, because deleting one that is still owned is
  // undefined.
  LeaveCriticalSection(&m_cs);
  DeleteCriticalSection(&m_cs);
}

}  // namespace ZuLogging
