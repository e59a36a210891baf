#include "platform/file/RootFolders.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <sys/stat.h>

#include "platform/base/FileStore.h"
#include "platform/base/Utf.h"
#include "platform/file/Environment.h"

namespace zu {
namespace {

// The variables whose layer values name the standard folders (the profile's own, %TEMP% among them, first).
constexpr const char16_t* kFolderVariables[] = {
    u"USERPROFILE",  u"APPDATA",      u"LOCALAPPDATA",       u"TEMP",
    u"PROGRAMDATA",  u"PUBLIC",       u"SYSTEMROOT",         u"PROGRAMFILES",
    u"PROGRAMFILES(X86)", u"COMMONPROGRAMFILES", u"COMMONPROGRAMFILES(X86)",
};

// mkdir -p below the root; false when a folder can be neither made nor found.
bool MakeFolders(const std::string& path) { return store::MakeFolders(path) == 0; }

// "C:\a\b" below the root, without the path mapping (which calls this).
std::string DriveCFolder(const std::string& root, const std::u16string& windowsPath) {
  if (windowsPath.size() < 3 || (windowsPath[0] != u'C' && windowsPath[0] != u'c') || windowsPath[1] != u':' ||
      windowsPath[2] != u'\\')
    return {};
  std::string rest = ToUtf8(windowsPath.substr(3));
  for (char& c : rest)
    if (c == '\\') c = '/';
  return root + "/c/" + rest;
}

bool MakeStandardFolders(const std::string& root) {
  if (!MakeFolders(root + "/c")) return false;
  bool ok = true;
  for (const char16_t* name : kFolderVariables) {
    const std::optional<std::u16string> value = DefaultEnvironmentValue(name);
    const std::string folder = value ? DriveCFolder(root, *value) : std::string();
    if (!folder.empty() && !MakeFolders(folder)) ok = false;
  }
  return ok;
}

}  // namespace

void EnsureRootFolders(const std::string& root) {
  // Never destroyed: exit-time destructors (the leak report's trace) still map paths.
  static auto* lock = new std::mutex;
  static auto* made = new std::set<std::string>;
  std::lock_guard<std::mutex> guard(*lock);
  if (made->count(root)) return;
  if (MakeStandardFolders(root)) made->insert(root);
}

}  // namespace zu
