/*
 * Reduces a source path to the lower-case file name that finds its settings; narrow paths are
 * widened first, so both constructors share one rule.
 */
#include "foundation/logging/LogSourceFile.h"

#include "platform/base/WideText.h"

namespace ZuLogging {
namespace {

// __FILE__ uses "/" on Linux, so both separators end a folder.
std::u16string FileKey(std::u16string_view path) {
  size_t start = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == u'\\' || path[i] == u'/') start = i + 1;
  }
  // A path that ends in a separator leaves start at path.size(), so the name stays empty.
  std::u16string name;
  for (size_t i = start; i < path.size(); ++i) name.push_back(towlower(path[i]));
  return name;
}

}  // namespace

CLogSourceFile::CLogSourceFile(LPCSTR pszSourcePath) {
  if (pszSourcePath != nullptr) m_wsName = FileKey(zu::Cp1252ToUtf16(pszSourcePath));
}

CLogSourceFile::CLogSourceFile(LPCWSTR pszSourcePath) {
  if (pszSourcePath != nullptr) m_wsName = FileKey(pszSourcePath);
}

}  // namespace ZuLogging
