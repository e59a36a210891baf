// The text form of the job settings record: writer, reader and the operations built on them.
#include <algorithm>

#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "printpath/settings/WideTextStream.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

using ZuUtils::CPathUtils;

// The fewest characters a recipient block can take: ten numbers of one digit, two line ends after numbers and
// three string lines of a line feed each.
constexpr size_t kMinRecipientBlockChars = 15;

// Only line feeds are replaced, in a copy, so the record keeps its own string: "A\nB" is written
// as "A B". Left in, the line feed would move each later field down one line.
void WriteString(CWideOutStream& os, const std::u16string& ws) {
  std::u16string line = ws;
  std::replace(line.begin(), line.end(), u'\n', u' ');
  os << line << u'\n';
}

template <class T>
void WriteNumber(CWideOutStream& os, T value) {
  os << value << u'\n';
}

// Writes the count, the folder of the first path and then bare file names. The paths of a list
// must therefore share one folder, because the reader joins each name to that single folder line.
void WritePathList(CWideOutStream& os, const std::vector<std::u16string>& paths) {
  WriteNumber(os, static_cast<ULONGLONG>(paths.size()));
  // An empty list is just the count 0 without a folder line; ReadPathList relies on this and reads
  // no folder then.
  if (paths.empty()) return;
  WriteString(os, CPathUtils::StripFilename(paths.front()));
  for (const std::u16string& path : paths) WriteString(os, CPathUtils::GetFileName(path));
}

// The order of these lines is the format. A new field has to go at the same place in
// ReadRecipient, and kMinRecipientBlockChars has to be worked out again.
void WriteRecipient(CWideOutStream& os, const RecipientState& r) {
  WriteNumber(os, r.m_nIndex);
  WriteNumber(os, r.m_nAttempts);
  WriteNumber(os, r.m_dwLastAttemptTick);
  WriteNumber(os, r.m_nRetryDelay);
  WriteNumber(os, r.m_nStatus);
  WriteNumber(os, r.m_nReason);
  WriteString(os, r.m_wsName);
  WriteString(os, r.m_wsCompany);
  WriteString(os, r.m_wsFaxNumber);
  WriteNumber(os, r.m_bCancelCommand);
  WriteNumber(os, r.m_bRetryCommand);
  WriteNumber(os, r.m_bSelected);
  WriteNumber(os, r.m_bCancellable);
}

// Reads into the field only while the stream is good, so that nothing changes after a failure.
void ReadString(CWideInStream& is, std::u16string& field) {
  std::u16string line;
  if (is.GetLine(line)) field = std::move(line);
}

template <class T>
void ReadNumber(CWideInStream& is, T& field) {
  // Parses into a local, so a bad number leaves the field's old value in place.
  T value{};
  if (is >> value) field = value;
}

// Reading a number stops before its line end. Without this call, the next ReadString would take
// the empty remainder of the number's line as its string.
void DropRestOfLine(CWideInStream& is) {
  std::u16string rest;
  is.GetLine(rest);
}

// A whole block into r, or a failed stream.
void ReadRecipient(CWideInStream& is, RecipientState& r) {
  ReadNumber(is, r.m_nIndex);
  ReadNumber(is, r.m_nAttempts);
  ReadNumber(is, r.m_dwLastAttemptTick);
  ReadNumber(is, r.m_nRetryDelay);
  ReadNumber(is, r.m_nStatus);
  ReadNumber(is, r.m_nReason);
  // Needed only where strings follow numbers; between two numbers, the next read passes over the
  // line end by itself.
  DropRestOfLine(is);
  ReadString(is, r.m_wsName);
  ReadString(is, r.m_wsCompany);
  ReadString(is, r.m_wsFaxNumber);
  ReadNumber(is, r.m_bCancelCommand);
  ReadNumber(is, r.m_bRetryCommand);
  ReadNumber(is, r.m_bSelected);
  ReadNumber(is, r.m_bCancellable);
  DropRestOfLine(is);
}

void ReadRecipients(CWideInStream& is, std::vector<RecipientState>& recipients) {
  ULONGLONG nCount = 0;
  ReadNumber(is, nCount);
  DropRestOfLine(is);
  if (!is) return;
  // Checks the count before the loop, so a false one can't start a huge run: with 150 characters
  // left, at most 150 / 15 = 10 blocks are accepted. Dividing the rest avoids the overflow that
  // multiplying a large count could cause.
  if (nCount > is.Remaining() / kMinRecipientBlockChars) {
    is.SetFail();
    return;
  }
  for (size_t i = 0; i < nCount; ++i) {
    // A fresh block each round, so nothing of the recipient before it carries over.
    RecipientState block;
    ReadRecipient(is, block);
    // A block cut short is not stored.
    if (!is) return;
    // Overwrites by position and appends past the end. Nothing is removed, so a longer old list
    // keeps its tail until operator= trims it.
    if (i < recipients.size()) recipients[i] = std::move(block);
    else recipients.push_back(std::move(block));
  }
}

void ReadPathList(CWideInStream& is, std::vector<std::u16string>& paths) {
  ULONGLONG nCount = 0;
  ReadNumber(is, nCount);
  DropRestOfLine(is);
  if (!is) return;
  // The folder line and a line feed at least for every name.
  if (nCount > 0 && nCount >= is.Remaining()) {
    // Three names need at least four line feeds, one of them for the folder, so a count of 3 with
    // three characters left fails here.
    is.SetFail();
    return;
  }
  // Cleared only after the count has passed its checks, so a bad count leaves the old list whole.
  // A failure later in the loop keeps just the names read up to then.
  paths.clear();
  if (nCount == 0) return;
  std::u16string wsFolder;
  ReadString(is, wsFolder);
  for (size_t i = 0; i < nCount && is; ++i) {
    std::u16string wsName;
    ReadString(is, wsName);
    if (is) paths.push_back(CPathUtils::CombinePath(wsFolder, wsName));
  }
}

}  // namespace

// Writes the fixed fields first and the lists of varying length last. The reader finds fields by
// order alone, so any change here has to be mirrored in operator>>.
CWideOutStream& operator<<(CWideOutStream& os, const CDovecastSettingsInfo& s) {
  WriteString(os, s.m_wsPrinterName);
  WriteString(os, s.m_wsDocumentName);
  WriteString(os, s.m_wsDeviceId);
  WriteString(os, s.m_wsDeviceType);
  WriteString(os, s.m_wsDialingPrefix);
  WriteString(os, s.m_wsFaxUserName);
  WriteString(os, s.m_wsFaxUserDomain);
  WriteString(os, s.m_wsFaxMachineName);
  WriteString(os, s.m_wsFaxApplicationName);
  WriteString(os, s.m_wsFaxFileName);
  WriteNumber(os, s.m_dwJobId);
  WriteNumber(os, s.m_dwCreationTick);
  WriteNumber(os, s.m_bJobCancel);
  WriteNumber(os, s.m_nDeviceFlag);
  WriteNumber(os, s.m_bColor);
  WriteNumber(os, s.m_nContrastIndex);
  WriteNumber(os, s.m_nResolutionIndex);
  WriteNumber(os, s.m_nPagesPerRecipient);
  WriteNumber(os, s.m_nCurrentPage);
  WriteNumber(os, s.m_nMediaSize);
  WriteNumber(os, static_cast<ULONGLONG>(s.m_vRecipients.size()));
  for (const RecipientState& r : s.m_vRecipients) WriteRecipient(os, r);
  WritePathList(os, s.m_vScannedFiles);
  WritePathList(os, s.m_vCoverPageFiles);
  return os;
}

CWideInStream& operator>>(CWideInStream& is, CDovecastSettingsInfo& s) {
  ReadString(is, s.m_wsPrinterName);
  ReadString(is, s.m_wsDocumentName);
  ReadString(is, s.m_wsDeviceId);
  ReadString(is, s.m_wsDeviceType);
  ReadString(is, s.m_wsDialingPrefix);
  ReadString(is, s.m_wsFaxUserName);
  ReadString(is, s.m_wsFaxUserDomain);
  ReadString(is, s.m_wsFaxMachineName);
  ReadString(is, s.m_wsFaxApplicationName);
  ReadString(is, s.m_wsFaxFileName);
  ReadNumber(is, s.m_dwJobId);
  ReadNumber(is, s.m_dwCreationTick);
  ReadNumber(is, s.m_bJobCancel);
  ReadNumber(is, s.m_nDeviceFlag);
  ReadNumber(is, s.m_bColor);
  ReadNumber(is, s.m_nContrastIndex);
  ReadNumber(is, s.m_nResolutionIndex);
  ReadNumber(is, s.m_nPagesPerRecipient);
  ReadNumber(is, s.m_nCurrentPage);
  ReadNumber(is, s.m_nMediaSize);
  // The line end after the media size is still unread here, which does no harm because the list
  // begins with a number.
  ReadRecipients(is, s.m_vRecipients);
  ReadPathList(is, s.m_vScannedFiles);
  ReadPathList(is, s.m_vCoverPageFiles);
  return is;
}

std::u16string& CDovecastSettingsInfo::Serialize(std::u16string& wsText) const {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::Serialize");
  // The text is complete before wsText is assigned, so passing one of the record's own strings
  // still writes its old content.
  CWideOutStream os;
  os << *this;
  wsText = os.str();
  return wsText;
}

bool CDovecastSettingsInfo::Deserialize(const std::u16string& wsText) {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::Deserialize");
  CWideInStream is(wsText);
  is >> *this;
  if (is.fail()) ZU_LOG(ZuLogging::kLogError, u"the settings text ended early or held a bad number");
  // Tests for failure and not for the end of the text, since a good text may be used up exactly by
  // its last field.
  return zuLog.Return(!is.fail());
}

// Goes through the writer and reader, so line feeds in strings arrive as spaces. The copy
// constructor copies member by member instead, keeping them and the cancel refused flag too.
CDovecastSettingsInfo& CDovecastSettingsInfo::operator=(const CDovecastSettingsInfo& other) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastSettingsInfo::operator=");
  const size_t nRecipients = other.m_vRecipients.size();
  CWideOutStream os;
  os << other;
  CWideInStream is(os.str());
  is >> *this;
  // Assigning two recipients to a record of five overwrites two and leaves three old ones, which
  // are cut off here.
  if (m_vRecipients.size() > nRecipients) m_vRecipients.resize(nRecipients);
  return *this;
}

}  // namespace ZuDovecastBusinessLogicLib
