/*
 * Writes the contact list to a text file and reads it back. Saving puts each contact's serialized
 * fields under a header line, then converts line ends and encodes the whole text before the file
 * is opened. Loading decodes block by block, splits the text into lines and gathers them into a
 * record, which is complete only when the next header or the end of the input arrives.
 */
#include "senddialog/model/AddressBookContactList.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WinError.h"
#include "platform/file/FileIo.h"
#include "platform/kernel/Handle.h"
#include "senddialog/model/ContactFileCodec.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace WindowsAddressBook {
namespace {

constexpr char16_t kRecordHeader[] = u"[contact-info]";

// A last error of 0 becomes E_FAIL, since HRESULT_FROM_WIN32(0) would report success. Call it
// straight after the failure, before logging can change the last error.
HRESULT LastErrorResult() {
  const DWORD dwError = GetLastError();
  return dwError == 0 ? E_FAIL : HRESULT_FROM_WIN32(dwError);
}

// The text lines of the file in order, each handed on without its line end (CR LF or LF), and last the empty
// line that a read at the end gives.
class CLineReader {
 public:
  template <class OnLine>
  bool Read(HANDLE hFile, OnLine onLine) {
    char buffer[16384];
    std::u16string wsUnits;
    for (;;) {
      DWORD cbRead = 0;
      if (!ReadFile(hFile, buffer, sizeof buffer, &cbRead, nullptr)) return false;
      if (cbRead == 0) break;
      // A character or line cut at the end of a 16384-byte block is carried over in m_decoder and
      // m_wsLine, so each file needs a fresh reader.
      m_decoder.Feed(buffer, cbRead, wsUnits);
      Split(wsUnits, onLine);
    }
    m_decoder.Finish(wsUnits);
    Split(wsUnits, onLine);
    onLine(m_wsLine);
    return true;
  }

 private:
  template <class OnLine>
  void Split(std::u16string& wsUnits, OnLine& onLine) {
    for (char16_t c : wsUnits) {
      if (c != u'\n') {
        m_wsLine += c;
        continue;
      }
      // Drops one CR, and only before a line feed; a CR elsewhere stays in the line.
      if (!m_wsLine.empty() && m_wsLine.back() == u'\r') m_wsLine.pop_back();
      onLine(m_wsLine);
      m_wsLine.clear();
    }
    wsUnits.clear();
  }

  CContactFileDecoder m_decoder;
  std::u16string m_wsLine;
};

}  // namespace

HRESULT CAddressBookContactList::SaveContactListToFile(std::u16string wsPath) {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CAddressBookContactList::SaveContactListToFile");
  if (m_ContactList.empty()) return S_OK;
  if (wsPath.empty()) return zuLog.SetResult(ZU_E_CONTACT_FILE_PATH);
  ZU_LOG(ZuLogging::kLogInfo, u"The Output File is: %s", wsPath.c_str());

  std::u16string wsText;
  for (const CAddressBookContact& contact : m_ContactList) {
    wsText += kRecordHeader;
    wsText += u'\n';
    // Works on a copy, so the list stays unchanged whatever Serialize does to its object.
    wsText += CAddressBookContact(contact).Serialize();
    wsText += u'\n';
  }
  std::u16string wsLines;
  // Leaves an eighth more for the added CRs: 800 units reserve 900, enough for 100 line ends.
  wsLines.reserve(wsText.size() + wsText.size() / 8);
  for (char16_t c : wsText) {
    if (c == u'\n') wsLines += u'\r';
    wsLines += c;
  }
  const std::string bytes = EncodeContactFileText(wsLines);

  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    const HRESULT hr = LastErrorResult();
    ZU_LOG(ZuLogging::kLogError, u"Unable to open output file: %s", wsPath.c_str());
    return zuLog.SetResult(hr);
  }
  ZU_LOG(ZuLogging::kLogInfo, u"The Output File sucessfully created and opened");
  HRESULT hr = S_OK;
  DWORD cbWritten = 0;
  // A short write counts as a failure even when WriteFile reports success.
  if (!WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten, nullptr) ||
      cbWritten != bytes.size())
    hr = LastErrorResult();
  // A close error is reported only if the write succeeded, so the first error wins.
  if (!CloseHandle(hFile) && hr == S_OK) hr = LastErrorResult();
  return zuLog.SetResult(hr);
}

HRESULT CAddressBookContactList::LoadContactListFromFile(std::u16string wsPath) {
  ZU_LOG_FUNCTION(u"WindowsAddressBook::CAddressBookContactList::LoadContactListFromFile");
  m_ContactList.clear();
  if (wsPath.empty()) return zuLog.SetResult(ZU_E_CONTACT_FILE_PATH);
  ZU_LOG(ZuLogging::kLogInfo, u"The Input File is: %s", wsPath.c_str());
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to open input file: %s (%u)", wsPath.c_str(), GetLastError());
    // Any failure to open, not just a missing file, gives an empty list and S_OK.
    return S_OK;
  }
  ZU_LOG(ZuLogging::kLogInfo, u"The Input File sucessfully opened");

  std::u16string wsRecord;
  bool bHeaderSeen = false;
  // Reused for every record, so a field that Deserialize left alone would keep the previous
  // contact's value.
  CAddressBookContact contact;
  CLineReader reader;
  const bool bRead = reader.Read(hFile, [&](const std::u16string& wsLine) {
    if (wsLine == kRecordHeader) {
      // The first header only sets the flag; the second stores record one.
      if (bHeaderSeen) {
        contact.Deserialize(wsRecord);
        m_ContactList.push_back(contact);
        wsRecord.clear();
      }
      bHeaderSeen = true;
    } else {
      wsRecord += wsLine;
      wsRecord += u'\n';
    }
  });
  if (!bRead) ZU_LOG(ZuLogging::kLogError, u"Reading %s stopped: %u", wsPath.c_str(), GetLastError());
  // No header follows the last record, so it is stored here, even when a read error cut it short.
  if (bHeaderSeen) {
    contact.Deserialize(wsRecord);
    m_ContactList.push_back(contact);
  }
  CloseHandle(hFile);
  return S_OK;
}

}  // namespace WindowsAddressBook
