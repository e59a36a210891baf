#pragma once
// Tracing: what a source file of the system includes.
//
// Once per source file (.cpp only), after the includes, name the library's module:
//     ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);
// In a traced function:
//     HRESULT ZuUtils::CThing::Open(LPCWSTR pszName) {
//       ZU_LOG_FUNCTION_ARGS(u"ZuUtils::CThing::Open", u"pszName = %s", pszName);
//       ZU_LOG(ZuLogging::kLogInfo, u"opening %s", pszName);
//       ...
//       return zuLog.SetResult(hr);   // a non-zero result is logged with its text at the exit
//     }
//     bool ZuUtils::CThing::IsReady() {
//       ZU_LOG_BOOL_FUNCTION(u"ZuUtils::CThing::IsReady");
//       return zuLog.Return(m_bReady);   // "Return: TRUE" / "Return: FALSE"
//     }
// Without a function object (a static constructor, a callback):
//     ZU_LOG_MODULE(ZuLogging::kLogError, u"failed: 0x%08X", hr);
// Tracing never changes the last error and never throws.
#include "foundation/logging/LogFunction.h"
#include "foundation/logging/LogKinds.h"
#include "foundation/logging/LogModule.h"
#include "foundation/logging/LogModules.h"
#include "foundation/logging/LogSourceFile.h"

// The source file's object is built on first use and kept for the life of the process, so traced code may run
// from static constructors and destructors.
#define ZU_LOG_SOURCE_FILE(moduleAccessor)                                                      \
  namespace {                                                                                   \
  [[maybe_unused]] ZuLogging::CLogModule* ZuLogModule() { return moduleAccessor(); }            \
  [[maybe_unused]] ZuLogging::CLogSourceFile* ZuLogSourceFile() {                               \
    static ZuLogging::CLogSourceFile* const s_pSourceFile = new ZuLogging::CLogSourceFile(__FILE__); \
    return s_pSourceFile;                                                                       \
  }                                                                                             \
  }                                                                                             \
  static_assert(true, "")

#define ZU_LOG_FUNCTION(qualifiedName) \
  ZuLogging::CLogFunction zuLog(ZuLogModule(), ZuLogSourceFile(), qualifiedName, __LINE__)
#define ZU_LOG_FUNCTION_ARGS(qualifiedName, ...) \
  ZuLogging::CLogFunction zuLog(ZuLogModule(), ZuLogSourceFile(), qualifiedName, __LINE__, __VA_ARGS__)
#define ZU_LOG_BOOL_FUNCTION(qualifiedName) \
  ZuLogging::CLogFunctionT<bool> zuLog(ZuLogModule(), ZuLogSourceFile(), qualifiedName, __LINE__)
#define ZU_LOG(kinds, ...) zuLog.Log(kinds, __LINE__, __VA_ARGS__)
#define ZU_LOG_MODULE(kinds, ...)                                                        \
  do {                                                                                   \
    if (ZuLogging::CLogModule* zuLogModule = ZuLogModule()) zuLogModule->TraceFormat(nullptr, kinds, __VA_ARGS__); \
  } while (false)
