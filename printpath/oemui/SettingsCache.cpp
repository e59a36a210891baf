// The settings cache file of one document: the job settings text as it went to the rendering side, kept for the
// re-send after a reset of the device context.
#include <vector>

#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/WideFormat.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "printpath/oemui/OemUI.h"

// Stores, reads back and deletes one file per printer queue and job, under the Fax folder of the
// data directory. ProcessFaxJobSettingsCache builds the path from queue name and job id before it
// looks at the mode, so a later read or delete finds the file only when given the same two values.
// The helpers return 1 for success and 0 for failure, and the file itself is the only state kept
// between calls.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace {

// Bytes asked of one ReadFile call, not a limit on the file: 30000 bytes arrive as 26624, then
// 3376, then a read of 0 that ends the loop.
constexpr DWORD kReadPiece = 26624;

// The queue's name as one file name: a name with a path separator must not lead out of the folder.
std::u16string CacheFileName(const std::u16string& wsPrinterName, DWORD dwJobId) {
  std::u16string wsName = wsPrinterName;
  for (char16_t& c : wsName)
    if (c == u'\\' || c == u'/' || c == u':') c = u'_';
  // An empty name also yields npos here, so with job 7 it becomes "_.7"; a name of dots alone gets
  // the same prefix.
  if (wsName.find_first_not_of(u'.') == std::u16string::npos) wsName = u"_" + wsName;
  // A dot, at most ten digits of a DWORD and the terminator take 12 of the 16 places.
  WCHAR szJob[16];
  swprintf_s(szJob, u".%u", dwJobId);
  return wsName + szJob;
}

INT WriteCache(const std::u16string& wsFolder, const std::u16string& wsFile, const std::string& bytes,
               ZuLogging::CLogFunction& zuLog) {
  if (!ZuUtils::CPathUtils::DirectoryExists(wsFolder) && FAILED(ZuUtils::CPathUtils::CreatePathHierarchy(wsFolder)))
    return 0;
  // CREATE_ALWAYS empties a file left under the same name, and share mode 0 keeps others from
  // opening it until the handle is closed.
  HANDLE hFile = CreateFileW(wsFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"Fail to create %s, err=%d", wsFile.c_str(), GetLastError());
    return 0;
  }
  DWORD dwWritten = 0;
  const BOOL bWritten = WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr);
  CloseHandle(hFile);
  if (!bWritten || dwWritten != bytes.size()) {
    // A cut text would be re-sent as the job's settings: no file rather than half of one.
    ZU_LOG(ZuLogging::kLogError, u"Fail to write %s, err=%d", wsFile.c_str(), GetLastError());
    // The handle has to be closed before this point, since it was opened without delete sharing.
    DeleteFileW(wsFile.c_str());
    return 0;
  }
  ZU_LOG(ZuLogging::kLogInfo, u"Created %s", wsFile.c_str());
  return 1;
}

INT ReadCache(const std::u16string& wsFile, std::string& bytes, ZuLogging::CLogFunction& zuLog) {
  HANDLE hFile = CreateFileW(wsFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened leaves the caller's bytes as they were, whereas a failed read
  // further down empties them.
  if (hFile == INVALID_HANDLE_VALUE) return 0;
  bytes.clear();
  std::vector<char> piece(kReadPiece);
  INT nResult = 1;
  for (;;) {
    DWORD dwRead = 0;
    if (!ReadFile(hFile, piece.data(), kReadPiece, &dwRead, nullptr)) {
      ZU_LOG(ZuLogging::kLogError, u"Fail to read %s, err=%d", wsFile.c_str(), GetLastError());
      bytes.clear();
      nResult = 0;
      break;
    }
    // A successful read of 0 bytes is the end of the file, so an empty file gives 1 with empty
    // bytes.
    if (dwRead == 0) break;
    bytes.append(piece.data(), dwRead);
  }
  CloseHandle(hFile);
  return nResult;
}

}  // namespace

// The role of bytes follows the mode: input for 1, output for 2, unused for 3. Deleting a file
// that does not exist counts as a failure and returns 0.
INT IOemUI::ProcessFaxJobSettingsCache(INT nMode, const std::u16string& wsPrinterName, DWORD dwJobId,
                                       std::string& bytes) {
  ZU_LOG_FUNCTION_ARGS(u"IOemUI::ProcessFaxJobSettingsCache", u"mode = %d", nMode);
  const std::u16string wsData = ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, true);
  ZU_LOG(ZuLogging::kLogInfo, u"The Zuwerk Data Directory is: %s", wsData.c_str());
  const std::u16string wsFolder = ZuUtils::CPathUtils::CombinePath(wsData, u"Fax");
  const std::u16string wsFile = ZuUtils::CPathUtils::CombinePath(wsFolder, CacheFileName(wsPrinterName, dwJobId));
  switch (nMode) {
    case 1:
      return WriteCache(wsFolder, wsFile, bytes, zuLog);
    case 2:
      return ReadCache(wsFile, bytes, zuLog);
    case 3:
      if (DeleteFileW(wsFile.c_str())) {
        ZU_LOG(ZuLogging::kLogInfo, u"%s deleted", wsFile.c_str());
        return 1;
      }
      ZU_LOG(ZuLogging::kLogError, u"Error deleting %s", wsFile.c_str());
      return 0;
    default:
      return 0;
  }
}
