/*
 * Carries the output settings of a conversion step and closes the file handle kept with them. Copy
 * construction and assignment take the other fields across, and both assignment and destruction
 * release the handle through CloseOutputFile.
 */
#include "printpath/faxmanager/CorvoAiOIPOutput.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Handle.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

CCorvoAiOIPOutput::CCorvoAiOIPOutput(const CCorvoAiOIPOutput& other)
    : m_nBufferSize(other.m_nBufferSize), m_strFileName(other.m_strFileName), m_nReserved(other.m_nReserved) {}

CCorvoAiOIPOutput& CCorvoAiOIPOutput::operator=(const CCorvoAiOIPOutput& other) {
  // Without this test a self-assignment would close the object's own handle.
  if (this == &other) return *this;
  CloseOutputFile();
  m_nBufferSize = other.m_nBufferSize;
  m_strFileName = other.m_strFileName;
  m_nReserved = other.m_nReserved;
  return *this;
}

CCorvoAiOIPOutput::~CCorvoAiOIPOutput() { CloseOutputFile(); }

void CCorvoAiOIPOutput::CloseOutputFile() {
  if (m_hOutputFile == nullptr) return;
  if (!::CloseHandle(m_hOutputFile))
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CCorvoAiOIPOutput::~CCorvoAiOIPOutput - CloseHandle(m_hOutputFile) failed.");
  // Null marks the handle as closed, so the destructor does not close it again after an
  // assignment.
  m_hOutputFile = nullptr;
}

HRESULT CCorvoAiOIPOutput::put_FileName(std::u16string ws) {
  m_strFileName = std::move(ws);
  return S_OK;
}

HRESULT CCorvoAiOIPOutput::get_FileName(std::u16string& ws) const {
  ws = m_strFileName;
  return S_OK;
}

}  // namespace ZuFax
