/*
 * Passes each call on to the mediator held in m_pMediator and keeps no state of its own here.
 * Without a mediator, LoadUI, Init and Run report ERROR_INVALID_PARAMETER, while DeInit and the
 * two setters quietly do nothing.
 */
#include "foundation/businesslogic/BusinessLogic.h"

#include "foundation/businesslogic/Mediator.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::BusinessLogicLib);

namespace ZuBusinessLogic {

DWORD CBusinessLogic::LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded) {
  ZU_LOG_FUNCTION_ARGS(u"ZuBusinessLogic::CBusinessLogic::LoadUI", u"name = %s, dll = %s, threaded = %d",
                       wsName.c_str(), wsDllPath.c_str(), bThreaded);
  if (!m_pMediator) return zuLog.SetResult(ERROR_INVALID_PARAMETER);
  return zuLog.SetResult(static_cast<HRESULT>(m_pMediator->LoadUI(wsName, wsDllPath, bThreaded)));
}

DWORD CBusinessLogic::Init() {
  ZU_LOG_FUNCTION(u"ZuBusinessLogic::CBusinessLogic::Init");
  if (!m_pMediator) return zuLog.SetResult(ERROR_INVALID_PARAMETER);
  return zuLog.SetResult(static_cast<HRESULT>(m_pMediator->Init()));
}

DWORD CBusinessLogic::Run(bool bThreaded) {
  ZU_LOG_FUNCTION_ARGS(u"ZuBusinessLogic::CBusinessLogic::Run", u"threaded = %d", bThreaded);
  if (!m_pMediator) return zuLog.SetResult(ERROR_INVALID_PARAMETER);
  return zuLog.SetResult(static_cast<HRESULT>(m_pMediator->Run(bThreaded)));
}

DWORD CBusinessLogic::DeInit() {
  ZU_LOG_FUNCTION(u"ZuBusinessLogic::CBusinessLogic::DeInit");
  // Having no mediator counts as already shut down, and 0 is returned in either case.
  if (m_pMediator) m_pMediator->Deinit();
  return 0;
}

void CBusinessLogic::SetFlag(bool bFlag) {
  // Without a mediator the value is dropped, not kept for later.
  if (m_pMediator) m_pMediator->SetFlag(bFlag);
}

void CBusinessLogic::SetCommandLine(LPCWSTR pszCommandLine) {
  // The pointer is handed on unchecked and uncopied, and is likewise dropped when there is no
  // mediator.
  if (m_pMediator) m_pMediator->SetCommandLine(pszCommandLine);
}

}  // namespace ZuBusinessLogic
