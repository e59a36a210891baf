// The log file: resolving its name on first use, the header block, appending lines, the queue of lines that
// wait while the file is held by another writer, and the size limit.
#include <bit>

#include "foundation/logging/LogKinds.h"
#include "foundation/logging/LogModule.h"
#include "foundation/logging/LogSettings.h"
#include "foundation/logging/SpoolerProcess.h"
#include "foundation/winapi/FileVersionInfo.h"
#include "platform/base/WideText.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/file/PathMap.h"
#include "platform/file/Paths.h"
#include "platform/file/ShellFolders.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Module.h"

namespace ZuLogging {
namespace {

static_assert(std::endian::native == std::endian::little, "the log file is UTF-16LE");

constexpr DWORD kOpenRetryMs = 120;
constexpr DWORD kOpenRetrySleepMs = 30;
// Lines kept while the file cannot be opened; beyond it the oldest go (and the flush says how many).
constexpr size_t kMaxQueuedLines = 1000;

constexpr const WCHAR* kQueueStart = u"--- Queued Lines Start ---\r\n";
constexpr const WCHAR* kQueueEnd = u"--- Queued Lines End ---\r\n";

DWORD WriteText(HANDLE hFile, const std::u16string& text) {
  if (text.empty()) return 0;
  DWORD dwWritten = 0;
  if (!WriteFile(hFile, text.data(), static_cast<DWORD>(text.size() * sizeof(WCHAR)), &dwWritten, nullptr)) return 0;
  return dwWritten;
}

HANDLE OpenLogFile(const std::u16string& wsName) {
  const DWORD dwStart = GetTickCount();
  for (;;) {
    HANDLE hFile = CreateFileW(wsName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
      SetFilePointer(hFile, 0, nullptr, FILE_END);
      return hFile;
    }
    DWORD dwError = GetLastError();
    if (dwError != ERROR_SHARING_VIOLATION) return INVALID_HANDLE_VALUE;
    Sleep(kOpenRetrySleepMs);
    if (GetTickCount() - dwStart > kOpenRetryMs) {
      SetLastError(dwError);
      return INVALID_HANDLE_VALUE;
    }
  }
}

DWORD FileSize(HANDLE hFile) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(hFile, &size) || size.QuadPart > 0xFFFFFFFFLL) return size.QuadPart > 0 ? 0xFFFFFFFFu : 0;
  return static_cast<DWORD>(size.QuadPart);
}

size_t LastSeparator(const std::u16string& path) { return path.find_last_of(u"\\/"); }

// Creates the folder and its missing parents; failures show when the file is opened.
void CreateFolders(const std::u16string& wsFolder) {
  for (size_t i = 0; i <= wsFolder.size(); ++i) {
    if (i == wsFolder.size() || wsFolder[i] == u'\\') {
      std::u16string part = wsFolder.substr(0, i);
      if (!part.empty() && part.back() != u':') CreateDirectoryW(part.c_str(), nullptr);
    }
  }
}

std::u16string CommonAppDataFolder() {
  WCHAR szPath[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szPath)))
    return u"";
  return szPath;
}

// A new empty file "<first three of prefix><hex>.tmp" in the folder; empty when it cannot be made.
std::u16string UniqueFileName(const std::u16string& wsFolder, const std::u16string& wsPrefix) {
  WCHAR szTemp[MAX_PATH] = {};
  if (GetTempFileNameW(wsFolder.c_str(), wsPrefix.c_str(), 0, szTemp) == 0) return u"";
  WCHAR szLong[MAX_PATH] = {};
  DWORD n = GetLongPathNameW(szTemp, szLong, MAX_PATH);
  return n != 0 && n < MAX_PATH ? std::u16string(szLong) : std::u16string(szTemp);
}

std::u16string FullPath(const std::u16string& wsName) {
  WCHAR szFull[MAX_PATH] = {};
  DWORD n = GetFullPathNameW(wsName.c_str(), MAX_PATH, szFull, nullptr);
  return n != 0 && n < MAX_PATH ? std::u16string(szFull) : wsName;
}

std::u16string ExecutablePath() {
  WCHAR szPath[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
  return n != 0 && n < MAX_PATH ? std::u16string(szPath) : std::u16string();
}

}  // namespace

void CLogModule::PrepareLogFile(CLogSettings* pSettings) {
  if (pSettings == nullptr || !pSettings->NeedsPreparation()) return;
  CLogFileInfo* pFile = pSettings->m_pLogFile;
  const DWORD dwOptions = pSettings->m_dwOptions;
  std::u16string wsName = pFile != nullptr ? pFile->m_wsFileName : u"";
  bool bHeader = (pSettings->m_dwCategories & kLogHeader) != 0;
  if (!wsName.empty()) {
    size_t sep = LastSeparator(wsName);
    std::u16string wsFolder, wsPart;
    if (sep == std::u16string::npos) {
      wsFolder = CommonAppDataFolder();
      wsPart = wsName;
    } else {
      wsFolder = wsName.substr(0, sep == 0 ? 1 : sep);
      wsPart = wsName.substr(sep + 1);
    }
    if (IsSpoolerProcess()) CreateFolders(wsFolder);
    DWORD dwDisposition = (dwOptions & kLogOptTruncate) ? CREATE_ALWAYS : OPEN_ALWAYS;
    if (dwOptions & kLogOptUniqueName) {
      std::u16string wsUnique = UniqueFileName(wsFolder, wsPart);
      if (!wsUnique.empty()) {
        wsName = wsUnique;
        pFile->m_wsFileName = wsUnique;
      } else if (pFile->m_bRollOverDue) {
        // No new file: the full one is kept, not emptied, and its lines go on behind its limit text.
        dwDisposition = OPEN_ALWAYS;
        bHeader = false;
      }
    }
    HANDLE hFile = CreateFileW(wsName.c_str(), GENERIC_WRITE, 0, nullptr, dwDisposition, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
      pFile->m_dwBytesWritten = FileSize(hFile);
      CloseHandle(hFile);
      // The file just made, wherever a search would look first.
      pFile->m_wsFileName = FullPath(wsName);
    }
    pFile->m_bRollOverDue = false;
  }
  if (bHeader) {
    if (pFile != nullptr) pFile->m_bWritingHeader = true;
    WriteHeader(pSettings);
    if (pFile != nullptr) pFile->m_bWritingHeader = false;
  }
  if (pFile != nullptr) pFile->m_dwHeaderEnd = pFile->m_dwBytesWritten;
  pSettings->ClearPreparation();
}

void CLogModule::WriteHeader(CLogSettings* pSettings) {
  const DWORD dwKinds = pSettings->m_dwCategories & kLogHeader;
  std::u16string wsExe = ExecutablePath();
  std::u16string line = u"Module File Name: " + wsExe;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // The module name carries the Windows extension; the file itself may be the Linux one without it.
  std::u16string wsExeFile = zu::ToWindowsPath(zu::ModuleLinuxPath(nullptr));
  if ((!wsExe.empty() && GetFileAttributesExW(wsExe.c_str(), GetFileExInfoStandard, &data)) ||
      (!wsExeFile.empty() && GetFileAttributesExW(wsExeFile.c_str(), GetFileExInfoStandard, &data))) {
    line += zu::FormatW(u" (%ld bytes)", static_cast<LONG>(data.nFileSizeLow));
  }
  EmitLine(pSettings, dwKinds, 0, line);
  LPCWSTR pszCommandLine = GetCommandLineW();
  EmitLine(pSettings, dwKinds, 0, std::u16string(u"    Command Line: ") + (pszCommandLine ? pszCommandLine : u""));
  ZuUtils::CFileVersionInfo version(wsExe.empty() ? nullptr : wsExe.c_str());
  LPCWSTR pszVersion = version.GetFileVersion();
  EmitLine(pSettings, dwKinds, 0, std::u16string(u"    File Version: ") + (pszVersion ? pszVersion : u"<no version info>"));
  EmitLine(pSettings, dwKinds, 0, u"      Process ID: " + m_wsProcessIdText);
  EmitLine(pSettings, dwKinds, 0, u"        Built on: " + m_wsBuildStamp);
  std::u16string wsLogName = pSettings->m_pLogFile != nullptr ? pSettings->m_pLogFile->m_wsFileName : u"";
  EmitLine(pSettings, dwKinds, 0, u"   Log File Name: <" + wsLogName + u">");
}

void CLogModule::WriteLogFileLine(CLogSettings* pSettings, const std::u16string& wsPrefix,
                                  const std::u16string& wsText) {
  if (pSettings == nullptr || pSettings->m_pLogFile == nullptr || pSettings->m_pLogFile->m_wsFileName.empty()) return;
  CLogFileInfo* pFile = pSettings->m_pLogFile;
  const DWORD dwOptions = pSettings->m_dwOptions;
  const bool bRollOver = (dwOptions & kLogOptRollOver) == kLogOptRollOver;
  // The new file of a roll-over is made for the line that needs it, so that no file holds only its header.
  if (bRollOver && pFile->m_bRollOverDue && !pFile->m_bWritingHeader) {
    pFile->m_bPrepare = true;
    PrepareLogFile(pSettings);
  }
  // With roll-over the header is never cut and the limit counts the lines behind it: a header longer than the
  // limit (a long command line) still leaves room for lines in every file, and each file holds at least one.
  const DWORD dwLimit = bRollOver && pFile->m_bWritingHeader ? 0 : (dwOptions & kLogOptSizeLimitKB) * 1024;
  const DWORD dwBase = bRollOver ? pFile->m_dwHeaderEnd : 0;
  auto reached = [&](DWORD dwSize) { return dwLimit != 0 && dwSize >= dwBase && dwSize - dwBase >= dwLimit; };
  if (reached(pFile->m_dwBytesWritten)) return;
  HANDLE hFile = OpenLogFile(pFile->m_wsFileName);
  const std::u16string& wsIndent = Indentation();
  if (hFile == INVALID_HANDLE_VALUE) {
    const DWORD dwError = GetLastError();
    QueueLine(wsPrefix + wsIndent + wsText + u"\r\n");
    std::u16string message = u"Unable to open log file:\r\n<" + pFile->m_wsFileName + u">\r\n";
    if (dwError != 0) {
      std::u16string wsError;
      SetLastError(dwError);
      FormatErrorText(this, dwError, wsError);
      message += wsError;
    }
    message += u"\r\n";
    OutputDebugStringW(message.c_str());
    return;
  }
  DWORD dwSize = FileSize(hFile);
  if (!reached(dwSize)) {
    dwSize += FlushQueuedLines(hFile);
    dwSize += WriteText(hFile, wsPrefix);
    dwSize += WriteText(hFile, wsIndent);
    if (!wsText.empty()) dwSize += WriteText(hFile, wsText + u"\r\n");
    if (reached(dwSize)) {
      dwSize += WriteText(hFile, zu::FormatW(u"*** FILE SIZE LIMIT REACHED, LOGGING DISABLED FOR %s MODULE ***",
                                             m_wsModuleName.c_str()));
      if (bRollOver) pFile->m_bRollOverDue = true;
    }
    pFile->m_dwBytesWritten = dwSize;
  }
  CloseHandle(hFile);
}

void CLogModule::QueueLine(std::u16string wsLine) {
  if (m_Queue.empty()) m_Queue.push_back(kQueueStart);
  m_Queue.push_back(std::move(wsLine));
  // The start marker stays in front; the oldest line behind it goes.
  if (m_Queue.size() - 1 > kMaxQueuedLines) {
    m_Queue.erase(m_Queue.begin() + 1);
    ++m_dwDroppedLines;
  }
}

DWORD CLogModule::FlushQueuedLines(HANDLE hFile) {
  if (m_Queue.empty() || hFile == INVALID_HANDLE_VALUE) return 0;
  m_Queue.push_back(kQueueEnd);
  if (m_dwDroppedLines != 0) {
    m_Queue.insert(m_Queue.begin() + 1,
                   zu::FormatW(u"--- %lu Queued Lines Dropped ---\r\n", m_dwDroppedLines));
    m_dwDroppedLines = 0;
  }
  DWORD dwBytes = 0;
  while (!m_Queue.empty()) {
    dwBytes += WriteText(hFile, m_Queue.front());
    m_Queue.pop_front();
  }
  return dwBytes;
}

}  // namespace ZuLogging
