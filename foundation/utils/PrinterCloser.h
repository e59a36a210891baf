#pragma once
// Closes a printer handle through the spooler wrapper when it goes. A failed close is handed to the owner, so
// that it is traced in the owner's log module.
#include <utility>

#include "foundation/winapi/SpoolerApi.h"
#include "platform/kernel/Handle.h"

namespace ZuUtils {

template <class OnCloseFailed>
class CPrinterCloser {
 public:
  CPrinterCloser(HANDLE hPrinter, OnCloseFailed onCloseFailed)
      : m_hPrinter(hPrinter), m_onCloseFailed(std::move(onCloseFailed)) {}
  ~CPrinterCloser() {
    if (!ZuWinApi::g_pSpoolerApi->ClosePrinter(m_hPrinter)) m_onCloseFailed(::GetLastError());
  }
  CPrinterCloser(const CPrinterCloser&) = delete;
  CPrinterCloser& operator=(const CPrinterCloser&) = delete;

 private:
  HANDLE m_hPrinter;
  OnCloseFailed m_onCloseFailed;
};

}  // namespace ZuUtils
