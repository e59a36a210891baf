#include "foundation/logging/SpoolerProcess.h"

#include <atomic>

#include "platform/base/WinError.h"
#include "platform/file/ShellFolders.h"

namespace ZuLogging {
namespace {

constinit std::atomic<bool> g_bSpoolerProcess{false};

}  // namespace

void SetSpoolerProcess(bool bSpooler) { g_bSpoolerProcess = bSpooler; }

bool IsSpoolerProcess() { return g_bSpoolerProcess; }

// Untraced on purpose: the log file's preparation calls it.
std::u16string LogDataDirectory() {
  WCHAR szPath[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szPath)))
    return u"";
  std::u16string path(szPath);
  if (!path.empty() && path.back() == u'\\') path.pop_back();
  return path + u"\\Corvo";
}

std::u16string LogFolder() { return LogDataDirectory() + u"\\Logs"; }

std::u16string ConfinedLogFileName(const std::u16string& wsConfigured) {
  size_t sep = wsConfigured.find_last_of(u"\\/");
  std::u16string name = sep == std::u16string::npos ? wsConfigured : wsConfigured.substr(sep + 1);
  if (name.empty() || name == u"." || name == u".." || name.find(u':') != std::u16string::npos) return u"";
  return LogFolder() + u"\\" + name;
}

}  // namespace ZuLogging
