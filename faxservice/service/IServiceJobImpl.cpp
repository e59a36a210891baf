/*
 * Holds a job's descriptive state behind pairs of overloads sharing one name: the form with an
 * argument stores, the form without returns. Nothing here locks or acts on the stored values.
 */
#include "faxservice/service/IServiceJobImpl.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

IServiceJobImpl::IServiceJobImpl(DWORD dwType, const WCHAR* pszName) : m_wsName(pszName), m_dwType(dwType) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::IServiceJobImpl");
}

IServiceJobImpl::~IServiceJobImpl() { ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::~IServiceJobImpl"); }

void IServiceJobImpl::Name(const WCHAR* pszName) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::Name");
  // Null becomes an empty name, since a string must not be assigned from a null pointer.
  m_wsName = pszName != nullptr ? pszName : u"";
}

const WCHAR* IServiceJobImpl::Name() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::Name");
  // The pointer leads into the stored string: it is good until the name is set again or the job is
  // destroyed.
  return m_wsName.c_str();
}

void IServiceJobImpl::Type(DWORD dwType) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::Type");
  m_dwType = dwType;
}

DWORD IServiceJobImpl::Type() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::Type");
  return m_dwType;
}

void IServiceJobImpl::ProgressCallback(void* pCallback) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::ProgressCallback");
  // Kept as a bare pointer with no reference taken.
  m_pProgressCallback = pCallback;
}

void* IServiceJobImpl::ProgressCallback() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::ProgressCallback");
  return m_pProgressCallback;
}

void IServiceJobImpl::JobResult(DWORD dwResult) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::JobResult");
  m_dwJobResult = dwResult;
}

DWORD IServiceJobImpl::JobResult() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::IServiceJobImpl::JobResult");
  return m_dwJobResult;
}

}  // namespace ZuDeviceModel
