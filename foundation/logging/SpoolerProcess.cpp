#include "foundation/logging/SpoolerProcess.h"

#include <atomic>

#include "platform/base/WinError.h"
#include "platform/file/ShellFolders.h"

namespace ZuLogging {
namespace {

constinit std::atomic<bool> g_bSpoolerProcess{false};
constinit std::atomic<DataDirectoryProvider> g_pfnDataDirectory{nullptr};

}  // namespace

void SetSpoolerProcess(bool bSpooler) { g_bSpoolerProcess = bSpooler; }

bool IsSpoolerProcess() { return g_bSpoolerProcess; }

void SetDataDirectoryProvider(DataDirectoryProvider pfnProvider) { g_pfnDataDirectory = pfnProvider; }

// The common data directory of the product; while the product folder is not known yet, the common
// application-data folder joined with "Corvo". Called from inside the tracing, where the lines that the path
// functions write are dropped rather than recursing.
std::u16string LogDataDirectory() {
  const DataDirectoryProvider pfnProvider = g_pfnDataDirectory;
  std::u16string path = pfnProvider ? pfnProvider() : std::u16string();
  if (path.empty()) {
    WCHAR szPath[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                szPath))) {
      return u"";
    }
    path = std::u16string(szPath) + u"\\Corvo";
  }
  while (path.size() > 3 && path.back() == u'\\') path.pop_back();
  return path;
}

std::u16string LogFolder() {
  std::u16string data = LogDataDirectory();
  return data.empty() ? data : data + u"\\Logs";
}

std::u16string ConfinedLogFileName(const std::u16string& wsConfigured) {
  size_t sep = wsConfigured.find_last_of(u"\\/");
  std::u16string name = sep == std::u16string::npos ? wsConfigured : wsConfigured.substr(sep + 1);
  if (name.empty() || name == u"." || name == u".." || name.find(u':') != std::u16string::npos) return u"";
  std::u16string folder = LogFolder();
  return folder.empty() ? folder : folder + u"\\" + name;
}

}  // namespace ZuLogging
