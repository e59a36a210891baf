// The recipients' outcomes kept in the job's folder as they are reached, so that a job the spooler plays again
// after its host died sends no recipient twice.
#include <cstdio>
#include <sstream>
#include <string>

#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/Utf.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "printpath/faxmanager/CorvoFax.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

using namespace ZuDovecastBusinessLogicLib;

constexpr char16_t kProgressFile[] = u"Recipients.txt";
constexpr char kProgressMagic[] = "ZuFaxRecipients 1";
// A job has a few hundred recipients at most; a larger file is not ours.
constexpr size_t kProgressCap = 1u << 20;

// The outcomes a replay keeps: a sent fax is never sent again, nor one the user cancelled.
bool IsKeptOutcome(INT nStatus) { return nStatus == kStatusSent || nStatus == kStatusCancelled; }

// A number as one line of the file.
std::string LineOf(const std::u16string& wsNumber) {
  std::string s = zu::ToUtf8(wsNumber);
  for (char& c : s)
    if (c == '\n' || c == '\r') c = '?';
  return s;
}

// Written beside the file, flushed and moved over it: a crash leaves the old outcomes or the new ones, whole.
bool ReplaceWhole(const std::u16string& wsPath, const std::string& bytes) {
  const std::u16string wsTemporary = wsPath + u".new";
  HANDLE hFile =
      CreateFileW(wsTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD cbWritten = 0;
  bool ok = WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten, nullptr) &&
            cbWritten == bytes.size() && FlushFileBuffers(hFile);
  if (!CloseHandle(hFile)) ok = false;
  if (!ok || !MoveFileExW(wsTemporary.c_str(), wsPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(wsTemporary.c_str());
    return false;
  }
  return true;
}

bool ReadWhole(const std::u16string& wsPath, std::string& bytes) {
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const DWORD cbFile = GetFileSize(hFile, nullptr);
  bool ok = cbFile != INVALID_FILE_SIZE && cbFile <= kProgressCap;
  if (ok) {
    bytes.assign(cbFile, '\0');
    DWORD cbRead = 0;
    ok = cbFile == 0 || (ReadFile(hFile, bytes.data(), cbFile, &cbRead, nullptr) && cbRead == cbFile);
  }
  CloseHandle(hFile);
  return ok;
}

}  // namespace

std::u16string CCorvoFax::ProgressPath() const {
  if (m_wsRenderDir.empty()) return {};
  return ZuUtils::CPathUtils::CombinePath(m_wsRenderDir, kProgressFile);
}

// One line per kept outcome: position, status and fax number; the job's identity first, so that a folder left by
// another job of the same number is never taken for this one.
void CCorvoFax::RecordOutcomes() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::RecordOutcomes");
  const std::u16string wsPath = ProgressPath();
  if (wsPath.empty()) return;
  std::ostringstream text;
  text << kProgressMagic << '\n' << m_dwJobId << ' ' << m_dwCreationTick << '\n';
  for (size_t i = 0; i < m_vRecipients.size(); ++i) {
    const RecipientState& r = m_vRecipients[i];
    if (IsKeptOutcome(r.m_nStatus)) text << i << ' ' << r.m_nStatus << ' ' << LineOf(r.m_wsFaxNumber) << '\n';
  }
  const std::string bytes = text.str();
  if (bytes == m_sRecordedOutcomes) return;
  if (!ReplaceWhole(wsPath, bytes)) {
    ZU_LOG(ZuLogging::kLogError, u"CCorvoFax::RecordOutcomes - cannot write the recipients' outcomes (%u)",
           GetLastError());
    return;
  }
  m_sRecordedOutcomes = bytes;
}

void CCorvoFax::RestoreOutcomes() {
  ZU_LOG_FUNCTION(u"ZuFax::CCorvoFax::RestoreOutcomes");
  const std::u16string wsPath = ProgressPath();
  std::string bytes;
  if (wsPath.empty() || !ReadWhole(wsPath, bytes)) return;
  std::istringstream in(bytes);
  std::string magic;
  unsigned long jobId = 0, tick = 0;
  if (!std::getline(in, magic) || magic != kProgressMagic || !(in >> jobId >> tick) || jobId != m_dwJobId ||
      tick != m_dwCreationTick)
    return;
  size_t i = 0;
  INT nStatus = 0;
  std::string number;
  // The number is the rest of its line: it may hold blanks.
  while (in >> i >> nStatus && in.get() == ' ' && std::getline(in, number)) {
    if (i >= m_vRecipients.size() || !IsKeptOutcome(nStatus)) continue;
    RecipientState& r = m_vRecipients[i];
    // The same recipient only: a text that lists other numbers sends them all.
    if (LineOf(r.m_wsFaxNumber) != number) continue;
    ZU_LOG(ZuLogging::kLogInfo, u"CCorvoFax::RestoreOutcomes - recipient %d already ended with status %d",
           static_cast<INT>(i), nStatus);
    r.m_nStatus = nStatus;
    r.m_nReason = kReasonNone;
  }
  m_sRecordedOutcomes = bytes;
}

}  // namespace ZuFax
