#pragma once
// The trace object of one call of a traced function: an entry line at construction, the function's own lines,
// and at destruction an exit line (with the duration when configured) and, for a non-zero error code, a line
// with the code's text.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuLogging {

class CLogModule;
class CLogSourceFile;

class CLogFunction {
 public:
  // A null module traces nothing. The qualified name ("Namespace::CClass::Method") is not copied: pass a
  // string that outlives the object (a literal).
  CLogFunction(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName, DWORD dwLine);
  // The entry line also shows the parameters, formatted from the wide format and the arguments.
  CLogFunction(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName, DWORD dwLine,
               LPCWSTR pszFormat, ...);
  virtual ~CLogFunction();
  CLogFunction(const CLogFunction&) = delete;
  CLogFunction& operator=(const CLogFunction&) = delete;

  // One line of the given kinds, shown with the line number.
  void Log(DWORD dwKinds, DWORD dwLine, LPCWSTR pszFormat, ...);
  // One finished text; with bEmit false it stays pending and leads the next line written.
  void TraceText(DWORD dwKinds, DWORD dwLine, LPCWSTR pszText, bool bEmit);

  // The result logger of CLogFunctionT<bool>: "Return: TRUE" or "Return: FALSE"; the error code becomes 0 or 1.
  static void LogReturn(CLogFunction* pFunction, bool bResult);

  // Keeps a result code for the exit (a non-zero code is logged with its text) and gives it back.
  HRESULT SetResult(HRESULT hr) {
    m_dwErrorCode = static_cast<DWORD>(hr);
    return hr;
  }

  // Class and method ("CClass::Method"), or the qualified name when it has no "::".
  const std::u16string& GetDisplayName();
  const std::u16string& GetClassName();
  // At most 255 characters of the name, without template arguments; the class is the second-to-last segment.
  static void SplitQualifiedName(LPCWSTR pszQualifiedName, std::u16string& wsClass, std::u16string& wsDisplay);

  DWORD m_dwErrorCode = 0;

 private:
  friend class CLogModule;

  void Enter(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName, DWORD dwLine);
  void EnsureSplit();
  void FormatExitSuffix(DWORD dwOptions, std::u16string& wsText) const;

  CLogSourceFile* m_pSourceFile = nullptr;
  DWORD m_dwLine = 0;
  CLogModule* m_pModule = nullptr;
  LONGLONG m_llStart = 0;
  std::u16string m_wsPending;
  LPCWSTR m_pszQualifiedName = nullptr;
  bool m_bNameSplit = false;
  std::u16string m_wsClassName;
  std::u16string m_wsDisplayName;
};

// A traced function with a typed result: the result logger runs with the result before the exit line.
template <class T>
class CLogFunctionT : public CLogFunction {
 public:
  using Logger = void (*)(CLogFunction*, T);

  CLogFunctionT(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName, DWORD dwLine,
                Logger pfnLogger, T initial = T())
      : CLogFunction(pModule, pSourceFile, pszQualifiedName, dwLine), m_Result(initial), m_pfnLogger(pfnLogger) {}
  ~CLogFunctionT() override {
    if (m_pfnLogger) m_pfnLogger(this, m_Result);
  }

  // Keeps the result for the exit and gives it back: `return zuLog.Return(value);`.
  T Return(T value) {
    m_Result = value;
    return value;
  }

  T m_Result;

 private:
  Logger m_pfnLogger;
};

template <>
class CLogFunctionT<bool> : public CLogFunction {
 public:
  // The result starts FALSE, so a way out that does not set it reads as a failure.
  CLogFunctionT(CLogModule* pModule, CLogSourceFile* pSourceFile, LPCWSTR pszQualifiedName, DWORD dwLine)
      : CLogFunction(pModule, pSourceFile, pszQualifiedName, dwLine) {}
  ~CLogFunctionT() override { LogReturn(this, m_Result); }

  bool Return(bool value) {
    m_Result = value;
    return value;
  }

  bool m_Result = false;
};

}  // namespace ZuLogging
