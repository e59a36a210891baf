/*
 * Builds the wildcard names of a job's page files and counts the files that match. pfmGetNumPages
 * strips a numeric suffix from the folder with pfmSplitExtension, appends the pattern from
 * makePageFileName and runs a file search on the result.
 */
#include "printpath/faxmanager/PageFiles.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WideText.h"
#include "platform/file/Find.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

constexpr INT kMaxPageFiles = 999;
constexpr size_t kExtensionWindow = 5;

}  // namespace

void makePageFileName(std::u16string& wsName, DWORD n, const std::u16string& wsExtension) {
  if (n == 0) {
    wsName += u"CL?PG";
  } else {
    WCHAR szPart[32];
    swprintf_s(szPart, u"CL%1dPG", n);
    wsName += szPart;
  }
  wsName += u"???.";
  wsName += wsExtension.empty() ? std::u16string(u"*") : wsExtension;
}

void pfmSplitExtension(const std::u16string& wsPath, std::u16string& wsBase, DWORD& nNumber) {
  ZU_LOG_FUNCTION(u"ZuFax::pfmSplitExtension");
  wsBase = wsPath;
  nNumber = 0xFFFFFFFF;
  // Also keeps the subtraction below from wrapping for short paths.
  if (wsPath.size() < kExtensionWindow) return;
  const size_t dot = wsPath.rfind(u'.');
  // In "C:\jobs\17.5" the dot is at index 10 and the limit is 12 - 5 = 7, so it counts; a dot
  // further left belongs to the path.
  if (dot == std::u16string::npos || dot < wsPath.size() - kExtensionWindow) return;
  const INT value = _wtoi(wsPath.c_str() + dot + 1);
  wsBase.resize(dot);
  nNumber = value == 0 ? 0xFFFFFFFF : static_cast<DWORD>(value);
}

INT pfmGetNumPages(const std::u16string& wsFolder, DWORD n) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::pfmGetNumPages", u"folder = %s, n = %u", wsFolder.c_str(), n);
  if (wsFolder.empty()) return -1;
  std::u16string wsPattern;
  DWORD nIgnored = 0;
  pfmSplitExtension(wsFolder, wsPattern, nIgnored);
  if (wsPattern.empty() || wsPattern.back() != u'\\') wsPattern += u'\\';
  makePageFileName(wsPattern, n, u"*");

  WIN32_FIND_DATAW data;
  HANDLE hFind = FindFirstFileW(wsPattern.c_str(), &data);
  if (hFind == INVALID_HANDLE_VALUE) return 0;
  // FindFirstFileW has already delivered the first match.
  INT nCount = 1;
  while (nCount < kMaxPageFiles && FindNextFileW(hFind, &data)) ++nCount;
  FindClose(hFind);
  ZU_LOG(ZuLogging::kLogInfo, u"%d page files match %s", nCount, wsPattern.c_str());
  return nCount;
}

}  // namespace ZuFax
