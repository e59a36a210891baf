#pragma once
// The dialog-state tests' access to the files the layer wrote: through the root's Linux paths.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file/PathMap.h"

namespace statetest {

inline std::string Native(const std::u16string& wsWindowsPath) { return zu::ToLinuxPath(wsWindowsPath); }

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace statetest
