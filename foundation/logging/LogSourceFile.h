#pragma once
// The trace object of one source file: its file name in lower case, the key of its settings in the registry.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuLogging {

class CLogSourceFile {
 public:
  // Keeps the part after the last "\" or "/" (a separator in the first position does not count), lower-cased
  // character by character. A null path gives an empty name.
  explicit CLogSourceFile(LPCSTR pszSourcePath);
  explicit CLogSourceFile(LPCWSTR pszSourcePath);
  virtual ~CLogSourceFile() = default;

  const std::u16string& GetName() const { return m_wsName; }

 private:
  std::u16string m_wsName;
};

}  // namespace ZuLogging
