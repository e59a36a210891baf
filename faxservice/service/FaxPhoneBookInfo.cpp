#include "faxservice/service/FaxPhoneBookInfo.h"

#include <string>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/service/FaxConfigSave.h"
#include "foundation/logging/Logging.h"
#include "platform/base/Utf.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxPhoneBookInfo::~CFaxPhoneBookInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::~CFaxPhoneBookInfo");
  ReleaseWriterMembers(m_pIXmlDocumentFactory, m_pIHTTPClient, m_pFaxDataAdaptor);
}

HRESULT CFaxPhoneBookInfo::Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                                      CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::Initialize");
  return zuLog.SetResult(KeepWriterMembers(pFactory, pHTTPClient, pDataAdaptor, m_pIXmlDocumentFactory, m_pIHTTPClient,
                                           m_pFaxDataAdaptor));
}

std::u16string CFaxPhoneBookInfo::EntryUrl(DWORD dwIDNumber) {
  return Resources::VedraFaxPhoneBookDyn.Uri() + u"/" + zu::ToUtf16(std::to_string(dwIDNumber));
}

HRESULT CFaxPhoneBookInfo::GetFaxPhoneBookEntriesFromDevice(std::vector<FaxPhoneBookEntryInfo>& entries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::GetFaxPhoneBookEntriesFromDevice");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxPhoneBookEntries(entries));
}

HRESULT CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice(FaxPhoneBookEntryInfo entry, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice");
  if (!m_pIHTTPClient || !m_pFaxDataAdaptor) return zuLog.SetResult(ZU_E_NOT_INITIALIZED);
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  ZU_LOG(ZuLogging::kLogDebug, u"AddNewPhoneBookEntryToDevice : Call GetAddNewPhoneBookEntryPayload");
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFaxDataAdaptor->GetAddNewPhoneBookEntryPayload(m_pIXmlDocumentFactory, &entry, &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  const std::u16string wsUrl = Resources::VedraFaxPhoneBookDyn.Uri();
  ZU_LOG(ZuLogging::kLogDebug, u"CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice: wsUrl = %s", wsUrl.c_str());
  return zuLog.SetResult(SendFaxPayload(m_pIHTTPClient, pDocument, wsUrl, PayloadMethod::kPost, pProgress));
}

HRESULT CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice(DWORD dwIDNumber, FaxPhoneBookEntryInfo entry,
                                                       ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice");
  if (!m_pIHTTPClient || !m_pFaxDataAdaptor) return zuLog.SetResult(ZU_E_NOT_INITIALIZED);
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  ZU_LOG(ZuLogging::kLogDebug, u"EditAPhoneBookEntryToDevice : Call GetEditAPhoneBookEntryPayload");
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFaxDataAdaptor->GetEditAPhoneBookEntryPayload(m_pIXmlDocumentFactory, &entry, &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  const std::u16string wsUrl = EntryUrl(dwIDNumber);
  ZU_LOG(ZuLogging::kLogDebug, u"CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice: wsUrl = %s", wsUrl.c_str());
  return zuLog.SetResult(SendFaxPayload(m_pIHTTPClient, pDocument, wsUrl, PayloadMethod::kPutNoDrain, pProgress));
}

HRESULT CFaxPhoneBookInfo::DeleteAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::DeleteAPhoneBookEntryToDevice");
  std::u16string wsLocation;
  return zuLog.SetResult(SendHTTPCommand(ZuIOStack::kHttpDelete, EntryUrl(dwIDNumber), &wsLocation));
}

HRESULT CFaxPhoneBookInfo::SendHTTPCommand(DWORD dwMethod, std::u16string wsUrl, std::u16string* pwsLocation) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::SendHTTPCommand");
  return zuLog.SetResult(ZuDeviceModel::SendHTTPCommand(m_pIHTTPClient, m_NavigateParams, dwMethod, wsUrl, pwsLocation));
}

}  // namespace ZuDeviceModel
