#include "foundation/utils/PathUtils.h"

#include "foundation/logging/Logging.h"
#include "foundation/logging/SpoolerProcess.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/WinError.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/module/Library.h"

#include <vector>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

// Whether the C runtime's path splitting (_wsplitpath_s with its classic part sizes: drive 3, directory, name and
// extension 256 units with the zero) accepts the path and finds a drive in it.
bool SplitFindsDrive(const std::u16string& wsPath) {
  if (wsPath.size() < 2 || wsPath[1] != u':') return false;
  const std::u16string_view rest = std::u16string_view(wsPath).substr(2);
  const size_t sep = rest.find_last_of(u"\\/");
  const size_t dirLength = sep == rest.npos ? 0 : sep + 1;
  const std::u16string_view file = rest.substr(dirLength);
  const size_t dot = file.rfind(u'.');
  const size_t nameLength = dot == file.npos ? file.size() : dot;
  return dirLength < 256 && nameLength < 256 && file.size() - nameLength < 256;
}

// Creates one folder; a folder of that name made meanwhile counts as made, a file of that name does not.
bool MakeFolder(const std::u16string& wsPath, LPSECURITY_ATTRIBUTES pSecurity) {
  if (::CreateDirectoryW(wsPath.c_str(), pSecurity)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS && CPathUtils::DirectoryExists(wsPath);
}

}  // namespace

std::u16string CPathUtils::CombinePath(const std::u16string& wsFirst, const std::u16string& wsSecond,
                                       bool bTrailing) {
  std::u16string wsResult;
  if (!wsFirst.empty() && !wsSecond.empty()) {
    wsResult = wsFirst;
    if (wsResult.back() == u'\\') wsResult.pop_back();
    wsResult += u'\\';
    wsResult.append(wsSecond, wsSecond.front() == u'\\' ? 1 : 0);
  } else {
    wsResult = wsFirst.empty() ? wsSecond : wsFirst;
  }
  if (bTrailing && (wsResult.empty() || wsResult.back() != u'\\')) wsResult += u'\\';
  return wsResult;
}

std::u16string CPathUtils::GetFileName(const std::u16string& wsPath) {
  size_t pos = wsPath.rfind(u'\\');
  if (pos == wsPath.npos) pos = wsPath.rfind(u':');
  return pos == wsPath.npos ? wsPath : wsPath.substr(pos + 1);
}

std::u16string CPathUtils::StripFilename(const std::u16string& wsPath) {
  if (wsPath.empty()) return std::u16string();
  const bool bDrive = SplitFindsDrive(wsPath);
  const size_t pos = wsPath.rfind(u'\\');
  if (pos != wsPath.npos) return wsPath.substr(0, pos == 0 || (bDrive && pos == 2) ? pos + 1 : pos);
  return bDrive ? wsPath.substr(0, 2) : std::u16string();
}

std::u16string CPathUtils::NormalizeSlashes(const std::u16string& wsPath) {
  std::u16string wsResult = wsPath;
  for (char16_t& c : wsResult)
    if (c == u'/') c = u'\\';
  return wsResult;
}

std::u16string CPathUtils::GetPathOfExecutable(HMODULE hModule) {
  ZU_LOG_FUNCTION(u"ZuUtils::CPathUtils::GetPathOfExecutable");
  // Grows past MAX_PATH instead of taking a cut name, which would name another folder.
  std::vector<WCHAR> buffer(MAX_PATH);
  DWORD dwLength = 0;
  for (;;) {
    dwLength = ::GetModuleFileNameW(hModule, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (dwLength == 0) return std::u16string();
    if (dwLength < buffer.size() || buffer.size() >= 32768) break;
    buffer.resize(buffer.size() * 2);
  }
  if (dwLength >= buffer.size()) return std::u16string();
  const std::u16string wstrResult = StripFilename(std::u16string(buffer.data(), dwLength));
  ZU_LOG(ZuLogging::kLogInfo7, u"GetPathOfExecutable: wstrResult = %s", wstrResult.c_str());
  return wstrResult;
}

std::u16string CPathUtils::GetZuwerkDataDirectory(bool bCommon, bool bCreate) {
  std::u16string wsDirectory = bCommon ? CSxSConfig::GetDataFolder() : CSxSConfig::GetUserDataFolder();
  if (bCreate) CreatePathHierarchy(wsDirectory);
  return wsDirectory;
}

HRESULT CPathUtils::CreatePathHierarchy(const std::u16string& wsPath, LPSECURITY_ATTRIBUTES pSecurity) {
  ZU_LOG_FUNCTION(u"ZuUtils::CPathUtils::CreatePathHierarchy");
  if (wsPath.empty()) return zuLog.SetResult(ZU_E_EMPTY_PATH);
  // Walks up to the first folder that exists (or to a path without parent, or to a root, which is its own
  // parent), then creates downwards: no recursion, so a path of many components cannot exhaust the stack.
  std::vector<std::u16string> missing;
  for (std::u16string wsCurrent = wsPath; !DirectoryExists(wsCurrent);) {
    ZU_LOG(ZuLogging::kLogInfo, u"wstrPathToCreate %s", wsCurrent.c_str());
    std::u16string wsParent = StripFilename(wsCurrent);
    missing.push_back(std::move(wsCurrent));
    if (wsParent.empty() || wsParent == missing.back()) break;
    wsCurrent = std::move(wsParent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (!MakeFolder(*it, pSecurity)) return zuLog.SetResult(E_FAIL);
  return S_OK;
}

bool CPathUtils::DirectoryExists(const std::u16string& wsPath) {
  ZU_LOG_BOOL_FUNCTION(u"ZuUtils::CPathUtils::DirectoryExists");
  ZU_LOG(ZuLogging::kLogInfo, u"directory exists %s", wsPath.c_str());
  const DWORD dwAttributes = ::GetFileAttributesW(wsPath.c_str());
  return zuLog.Return(dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

}  // namespace ZuUtils

// The tracing finds the product's data folder through the utilities: filled before main in every program that
// links them (the library's link options name the anchor).
namespace {
const bool g_bDataDirectoryHandedIn = (ZuLogging::SetDataDirectoryProvider(
                                           [] { return ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, false); }),
                                       true);
}  // namespace

extern "C" const bool zu_utils_hand_data_directory_to_logging = g_bDataDirectoryHandedIn;
