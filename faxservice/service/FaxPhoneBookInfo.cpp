/*
 * Carries the phone-book operations to the device by two routes. Reading goes through the data
 * adaptor, while changes go out over the HTTP client: add and edit let the adaptor build an XML
 * document that WriteFaxPayload sends, and delete needs no document and uses SendHTTPCommand. All
 * of them rest on the three references that Initialize keeps and the destructor releases.
 */
#include "faxservice/service/FaxPhoneBookInfo.h"

#include <string>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/service/FaxConfigSave.h"
#include "faxservice/service/HTTPCommand.h"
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
  return zuLog.SetResult(KeepWriterMembers(pFactory, pHTTPClient, pDataAdaptor, m_pIXmlDocumentFactory,
                                           m_pIHTTPClient, m_pFaxDataAdaptor));
}

// The number is appended in plain decimal without padding: entry 12 gives the book's URI followed
// by "/12".
std::u16string CFaxPhoneBookInfo::EntryUrl(DWORD dwIDNumber) {
  return Resources::VedraFaxPhoneBookDyn.Uri() + u"/" + zu::ToUtf16(std::to_string(dwIDNumber));
}

HRESULT CFaxPhoneBookInfo::GetFaxPhoneBookEntriesFromDevice(std::vector<FaxPhoneBookEntryInfo>& entries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::GetFaxPhoneBookEntriesFromDevice");
  // Reading needs the adaptor alone, so it is the only member tested.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxPhoneBookEntries(entries));
}

HRESULT CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice(FaxPhoneBookEntryInfo entry, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice");
  // The texts are matched by position: missing factory, payload about to be built, then the URL
  // with its %s placeholder. Keep that order when changing one.
  static const PayloadWriteLines kLines = {
      u"CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice: m_pIXmlDocumentFactory == NULL",
      u"AddNewPhoneBookEntryToDevice : Call GetAddNewPhoneBookEntryPayload",
      u"CFaxPhoneBookInfo::AddNewPhoneBookEntryToDevice: wsUrl = %s"};
  return zuLog.SetResult(WriteFaxPayload(
      m_pIHTTPClient, m_pFaxDataAdaptor, m_pIXmlDocumentFactory, kLines,
      [&](IXmlDocument** pp) {
        // The adaptor is used here without a test of its own, so WriteFaxPayload has to refuse a
        // null one before it calls back. entry is this call's own copy, which makes its address
        // valid for as long as the write runs.
        return m_pFaxDataAdaptor->GetAddNewPhoneBookEntryPayload(m_pIXmlDocumentFactory, &entry, pp);
      },
      Resources::VedraFaxPhoneBookDyn.Uri(), PayloadMethod::kPost, pProgress));
}

// With dwIDNumber 5 the PUT goes to the book's URI plus "/5", whatever number entry itself holds.
HRESULT CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice(DWORD dwIDNumber, FaxPhoneBookEntryInfo entry,
                                                       ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice");
  static const PayloadWriteLines kLines = {
      u"CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice: m_pIXmlDocumentFactory == NULL",
      u"EditAPhoneBookEntryToDevice : Call GetEditAPhoneBookEntryPayload",
      u"CFaxPhoneBookInfo::EditAPhoneBookEntryToDevice: wsUrl = %s"};
  // The URL names the entry by the argument; the document carries the record's own number.
  return zuLog.SetResult(WriteFaxPayload(
      m_pIHTTPClient, m_pFaxDataAdaptor, m_pIXmlDocumentFactory, kLines,
      [&](IXmlDocument** pp) {
        return m_pFaxDataAdaptor->GetEditAPhoneBookEntryPayload(m_pIXmlDocumentFactory, &entry, pp);
      },
      EntryUrl(dwIDNumber), PayloadMethod::kPutNoDrain, pProgress));
}

HRESULT CFaxPhoneBookInfo::DeleteAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::DeleteAPhoneBookEntryToDevice");
  // Receives the location that SendHTTPCommand can hand back; a delete has no use for it and drops
  // it on return. The progress argument is not used either.
  std::u16string wsLocation;
  return zuLog.SetResult(SendHTTPCommand(ZuIOStack::kHttpDelete, EntryUrl(dwIDNumber), &wsLocation));
}

HRESULT CFaxPhoneBookInfo::SendHTTPCommand(DWORD dwMethod, std::u16string wsUrl, std::u16string* pwsLocation) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxPhoneBookInfo::SendHTTPCommand");
  // The namespace has to be spelled out: inside the class the plain name finds this member, which
  // hides the free function. The object's m_NavigateParams goes along with each command instead of
  // a fresh set per call.
  return zuLog.SetResult(
      ZuDeviceModel::SendHTTPCommand(m_pIHTTPClient, m_NavigateParams, dwMethod, wsUrl, pwsLocation));
}

}  // namespace ZuDeviceModel
