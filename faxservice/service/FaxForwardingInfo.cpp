/*
 * Reads, writes and names the fax forwarding settings by delegating to three collaborators handed
 * in through Initialize, which has to come before the other calls. Reading and the display table
 * go straight to the data adaptor. Saving takes two steps: the adaptor turns the settings into an
 * XML document with the help of the factory, and the HTTP client then carries that document to the
 * device. The destructor gives the three collaborators back.
 */
#include "faxservice/service/FaxForwardingInfo.h"

#include "faxservice/service/FaxConfigSave.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxForwardingInfo::~CFaxForwardingInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingInfo::~CFaxForwardingInfo");
  ReleaseWriterMembers(m_pIXmlDocumentFactory, m_pIHTTPClient, m_pFaxDataAdaptor);
}

// The members are passed by reference, so KeepWriterMembers sets them. Their order here is the
// same as in the destructor's ReleaseWriterMembers: factory, client, adaptor.
HRESULT CFaxForwardingInfo::Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                                       CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingInfo::Initialize");
  return zuLog.SetResult(KeepWriterMembers(pFactory, pHTTPClient, pDataAdaptor, m_pIXmlDocumentFactory, m_pIHTTPClient,
                                           m_pFaxDataAdaptor));
}

HRESULT CFaxForwardingInfo::GetFaxForwardingInfoFromDevice(FaxForwardingData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingInfo::GetFaxForwardingInfoFromDevice");
  // Reading needs the adaptor alone, so a missing client or factory does not matter here.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxForwardingInfoFromDevice(pData));
}

// The settings come by value, so the payload is built from this call's own copy and later changes
// by the caller have no effect on it. The device is contacted only once a document exists.
HRESULT CFaxForwardingInfo::SaveFaxForwardingInfoToDevice(FaxForwardingData data, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingInfo::SaveFaxForwardingInfoToDevice");
  if (!m_pIHTTPClient || !m_pFaxDataAdaptor) return zuLog.SetResult(ZU_E_NOT_INITIALIZED);
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxForwardingInfo::SaveFaxForwardingInfoToDevice: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  ZU_LOG_MODULE(ZuLogging::kLogDebug, u"SaveFaxForwardingInfoToDevice : Call GetFaxForwardingPayload");
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFaxDataAdaptor->GetFaxForwardingPayload(m_pIXmlDocumentFactory, &data, &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // A build that reports success without giving a document is turned into a failure here, so
  // PutFaxConfigDyn never receives null.
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  return zuLog.SetResult(PutFaxConfigDyn(m_pIHTTPClient, pDocument, pProgress));
}

HRESULT CFaxForwardingInfo::GetFaxRecieveForwardDisplay(std::vector<std::pair<DWORD, std::u16string>>& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingInfo::GetFaxRecieveForwardDisplay");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxRecieveForwardDisplay(table));
}

}  // namespace ZuDeviceModel
