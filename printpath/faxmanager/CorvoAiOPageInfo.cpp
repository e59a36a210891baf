/*
 * Stores the text fields of a page record and logs its construction and destruction. The setters
 * take a string by value and move it in, and the getter copies it out.
 */
#include "printpath/faxmanager/CorvoAiOPageInfo.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WinError.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

// The defaulted copy constructor logs nothing, while a copy's destructor does, so the log can show
// more pages destroyed than created.
CCorvoAiOPageInfo::CCorvoAiOPageInfo() {
  ZU_LOG_MODULE(ZuLogging::kLogDebug, u"CCorvoAiOPageInfo::CCorvoAiOPageInfo() Created.");
}

CCorvoAiOPageInfo::~CCorvoAiOPageInfo() {
  ZU_LOG_MODULE(ZuLogging::kLogDebug, u"CCorvoAiOPageInfo::~CCorvoAiOPageInfo() Destroyed.");
}

HRESULT CCorvoAiOPageInfo::put_PipeType(std::u16string ws) {
  m_strPipeType = std::move(ws);
  return S_OK;
}

HRESULT CCorvoAiOPageInfo::put_Stage2Ext(std::u16string ws) {
  m_strStage2Ext = std::move(ws);
  return S_OK;
}

HRESULT CCorvoAiOPageInfo::put_Stage3Ext(std::u16string ws) {
  m_strStage3Ext = std::move(ws);
  return S_OK;
}

HRESULT CCorvoAiOPageInfo::put_FileName(std::u16string ws) {
  m_strFileName = std::move(ws);
  return S_OK;
}

HRESULT CCorvoAiOPageInfo::get_FileName(std::u16string& ws) const {
  ws = m_strFileName;
  return S_OK;
}

}  // namespace ZuFax
