#pragma once
// Structured exceptions (access violations, integer division by zero ...) as typed C++ exceptions, for the few
// places that must log such a fault and carry on.
#include "platform/base/Exceptions.h"
#include "platform/base/WinTypes.h"

#include <exception>

namespace ZuUtils {

class CWin32Exception : public std::exception {
 public:
  explicit CWin32Exception(const EXCEPTION_RECORD& record);
  CWin32Exception(const CWin32Exception& other);
  CWin32Exception& operator=(const CWin32Exception& other) = default;
  ~CWin32Exception() override;

  // Always "Unknown exception": the description carries the text.
  const char* what() const noexcept override;
  virtual LPCWSTR GetDescription() const;

  PVOID GetAddress() const { return m_pAddress; }
  DWORD GetCode() const { return m_dwCode; }

  // Objects alive in the process right now; at least 1 while one of them unwinds or is being handled.
  static LONG GetLiveCount();

 private:
  LPCWSTR m_pszDescription;
  PVOID m_pAddress;
  DWORD m_dwCode;
};

class CAccessViolation : public CWin32Exception {
 public:
  explicit CAccessViolation(const EXCEPTION_RECORD& record);
  CAccessViolation(const CAccessViolation& other) = default;
  CAccessViolation& operator=(const CAccessViolation& other) = default;

  bool IsWrite() const { return m_bWrite; }
  PVOID GetDataAddress() const { return m_pDataAddress; }

 private:
  bool m_bWrite;
  PVOID m_pDataAddress;
};

// A translator for _set_se_translator: throws CAccessViolation for an access violation and CWin32Exception for
// every other code.
[[noreturn]] void TranslateSehException(unsigned int code, EXCEPTION_POINTERS* pointers);

// Makes TranslateSehException the calling thread's translator for the scope's lifetime and puts the previous one
// back however the scope is left.
class CSehTranslatorScope {
 public:
  CSehTranslatorScope();
  ~CSehTranslatorScope();
  CSehTranslatorScope(const CSehTranslatorScope&) = delete;
  CSehTranslatorScope& operator=(const CSehTranslatorScope&) = delete;

 private:
  _se_translator_function m_pfnPrevious;
};

}  // namespace ZuUtils
