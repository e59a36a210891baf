/*
 * Talks to the device about blocked fax numbers and junk-fax blocking, through three counted
 * members that Initialize stores and the destructor releases. Reads go straight to the fax data
 * adaptor. Adding a number and switching the state go through WriteFaxPayload, which has the
 * adaptor build an XML document and then sends it, while deletion needs no document and goes
 * through SendHTTPCommand with the entry's number in the URL. Initialize must succeed first, or
 * the operations answer with an error code.
 */
#include "faxservice/service/FaxBlockListInfo.h"

#include <string>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/service/FaxConfigSave.h"
#include "faxservice/service/HTTPCommand.h"
#include "foundation/logging/Logging.h"
#include "platform/base/Utf.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxBlockListInfo::~CFaxBlockListInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::~CFaxBlockListInfo");
  ReleaseWriterMembers(m_pIXmlDocumentFactory, m_pIHTTPClient, m_pFaxDataAdaptor);
}

HRESULT CFaxBlockListInfo::Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                                      CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::Initialize");
  // Handing over the members by reference lets the helper swap all three together: after
  // E_INVALIDARG they are as they were, and a second successful call releases the earlier set.
  return zuLog.SetResult(KeepWriterMembers(pFactory, pHTTPClient, pDataAdaptor, m_pIXmlDocumentFactory,
                                           m_pIHTTPClient, m_pFaxDataAdaptor));
}

HRESULT CFaxBlockListInfo::GetBlockedFaxNumbersFromDevice(std::vector<BlockedFaxNumberEntry>& entries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::GetBlockedFaxNumbersFromDevice");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetBlockedFaxNumbers(entries));
}

HRESULT CFaxBlockListInfo::GetJunkFaxStateFromDevice(DWORD* pdwState) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::GetJunkFaxStateFromDevice");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetJunkFaxState(pdwState));
}

HRESULT CFaxBlockListInfo::AddNewBlockedFaxNumberToDevice(std::u16string wsNumber, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::AddNewBlockedFaxNumberToDevice");
  static const PayloadWriteLines kLines = {
      u"CFaxBlockListInfo::AddNewBlockedFaxNumberToDevice: m_pIXmlDocumentFactory == NULL",
      u"AddNewBlockedFaxNumberToDevice : Call GetAddNewBlockedFaxNumberPayload",
      u"CFaxBlockListInfo::AddNewBlockedFaxNumberToDevice: wsUrl = %s"};
  return zuLog.SetResult(WriteFaxPayload(
      m_pIHTTPClient, m_pFaxDataAdaptor, m_pIXmlDocumentFactory, kLines,
      [&](IXmlDocument** pp) {
        // Runs inside WriteFaxPayload after its null checks, so the adaptor and factory are used
        // here unchecked. Capturing by reference works because the document is built before this
        // method returns.
        return m_pFaxDataAdaptor->GetAddNewBlockedFaxNumberPayload(m_pIXmlDocumentFactory, wsNumber, pp);
      },
      Resources::VedraFaxBlockListDyn.Uri(), PayloadMethod::kPost, pProgress));
}

HRESULT CFaxBlockListInfo::SetJunkFaxStateToDevice(DWORD dwState, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::SetJunkFaxStateToDevice");
  static const PayloadWriteLines kLines = {u"CFaxBlockListInfo::SetJunkFaxState: m_pIXmlDocumentFactory == NULL",
                                           u"SetJunkFaxState : Call GetSetJunkFaxStatPayload",
                                           u"CFaxBlockListInfo::SetJunkFaxState: wsUrl = %s"};
  // The state belongs to the fax configuration, not to the block list, hence the other URI and PUT
  // in place of POST.
  return zuLog.SetResult(WriteFaxPayload(
      m_pIHTTPClient, m_pFaxDataAdaptor, m_pIXmlDocumentFactory, kLines,
      [&](IXmlDocument** pp) {
        return m_pFaxDataAdaptor->GetJunkFaxStatePayload(m_pIXmlDocumentFactory, dwState, pp);
      },
      Resources::VedraFaxConfigDyn.Uri(), PayloadMethod::kPut, pProgress));
}

HRESULT CFaxBlockListInfo::DeleteABlockedFaxNumberToDevice(DWORD dwIDNumber, ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::DeleteABlockedFaxNumberToDevice");
  std::u16string wsLocation;
  // Number 7 gives the list's URI followed by "/7"; the progress object plays no part, and the
  // location that comes back is dropped.
  return zuLog.SetResult(SendHTTPCommand(
      ZuIOStack::kHttpDelete, Resources::VedraFaxBlockListDyn.Uri() + u"/" + zu::ToUtf16(std::to_string(dwIDNumber)),
      &wsLocation));
}

HRESULT CFaxBlockListInfo::SendHTTPCommand(DWORD dwMethod, std::u16string wsUrl, std::u16string* pwsLocation) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListInfo::SendHTTPCommand");
  // The namespace qualifier is needed: inside the class the bare name finds this three-argument
  // member, which hides the free function.
  return zuLog.SetResult(
      ZuDeviceModel::SendHTTPCommand(m_pIHTTPClient, m_NavigateParams, dwMethod, wsUrl, pwsLocation));
}

}  // namespace ZuDeviceModel
