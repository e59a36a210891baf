#pragma once
// _com_error: the exception that carries a failed HRESULT out of COM support code.
#include <string>

#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"

struct IErrorInfo;  // rich error objects are not part of this layer; always null here

class ZU_API _com_error {
 public:
  explicit _com_error(HRESULT hr, IErrorInfo* perrinfo = nullptr, bool fAddRef = false) noexcept;
  _com_error(const _com_error& that) = default;
  _com_error& operator=(const _com_error& that) = default;
  virtual ~_com_error() = default;

  HRESULT Error() const noexcept { return hr_; }
  // The code of an IDispatch exception (0x80040200 + code), else 0.
  WORD WCode() const noexcept;
  IErrorInfo* ErrorInfo() const noexcept { return nullptr; }
  // "IDispatch error #n" for such codes, else "Unknown error 0x%08X".
  const WCHAR* ErrorMessage() const;

  static HRESULT WCodeToHRESULT(WORD wCode) noexcept;
  static WORD HRESULTToWCode(HRESULT hr) noexcept;

 private:
  HRESULT hr_;
  mutable std::u16string message_;
};

// Throws _com_error(hr).
[[noreturn]] ZU_API void _com_issue_error(HRESULT hr);
