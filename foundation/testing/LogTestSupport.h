#pragma once
// Registry and log-file helpers shared by the tracing tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "foundation/logging/LogSettings.h"
#include "foundation/logging/SharedMemBlock.h"
#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/file/Find.h"
#include "platform/file/PathMap.h"
#include "platform/module/Library.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestRoot.h"

namespace ZuLogging::testing {

// The executable's file name: the process key below the root key.
inline std::u16string ExecutableName() {
  WCHAR szPath[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, szPath, MAX_PATH);
  std::u16string path(szPath);
  return path.substr(path.find_last_of(u'\\') + 1);
}

inline std::u16string RootKey() { return kLogRootKey; }
inline std::u16string ProcessKey() { return RootKey() + u"\\" + ExecutableName(); }
inline std::u16string ModuleKey(const std::u16string& module) { return ProcessKey() + u"\\" + module; }

// The names of the files in a folder (Windows pattern matching), sorted.
inline std::vector<std::u16string> FilesIn(const std::u16string& folder, const std::u16string& pattern) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW data{};
  HANDLE h = FindFirstFileW((folder + u"\\" + pattern).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::u16string name = data.cFileName;
    if (name != u"." && name != u"..") names.push_back(name);
  } while (FindNextFileW(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// The image's block lives while any module does (a static one of the code under test lives to the process end),
// and with it the source-file records and the log-file records found by configured name: one test's files would
// take the lines of the next (and of its own next run). Drops the source-file records and renames the log-file
// records out of reach; a module still holding one writes on to its file until its next read.
inline void ForgetBlockRecords() {
  CSharedMemBlock block(CSharedMemBlock::Kind::RegValues);
  auto* pValues = static_cast<CLogRegValues*>(
      block.Open([]() -> CSharedMemBlockBase* { return new (std::nothrow) CLogRegValues; }));
  if (pValues != nullptr && block.Lock() != nullptr) {
    {
      std::lock_guard<std::recursive_mutex> output(pValues->m_OutputLock);
      pValues->m_SourceFileSettings.clear();
      for (auto& pFile : pValues->m_LogFiles) pFile->m_wsConfiguredName = u"<forgotten>";
    }
    // Answers kept without the block's mutex hold only until the next read.
    pValues->m_dwReadCount.fetch_add(1);
    block.Unlock();
  }
  block.Release();
}

inline void ClearLogKey() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kLogRootKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kLogRootKey);
  ForgetBlockRecords();
}

inline HKEY CreateKey(const std::u16string& path) {
  HKEY hKey = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &hKey, nullptr))
      << zu::ToUtf8(path);
  return hKey;
}

inline void SetDword(const std::u16string& path, LPCWSTR name, DWORD value) {
  HKEY hKey = CreateKey(path);
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
  RegCloseKey(hKey);
}

inline void SetString(const std::u16string& path, LPCWSTR name, const std::u16string& value) {
  HKEY hKey = CreateKey(path);
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))));
  RegCloseKey(hKey);
}

inline void DeleteValue(const std::u16string& path, LPCWSTR name) {
  HKEY hKey = CreateKey(path);
  RegDeleteValueW(hKey, name);
  RegCloseKey(hKey);
}

inline bool KeyExists(const std::u16string& path) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  RegCloseKey(hKey);
  return true;
}

// The values of one key, as a test gives them.
inline void Configure(const std::u16string& path, DWORD categories, DWORD options, DWORD detail,
                      const std::u16string& file) {
  SetDword(path, u"LogCategories", categories);
  SetDword(path, u"LogOptions", options);
  SetDword(path, u"LogInfoDetailLevel", detail);
  if (!file.empty()) SetString(path, u"LogFileName", file);
}

inline std::string ReadBytes(const std::string& linuxPath) {
  std::ifstream in(linuxPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& linuxPath) { return std::ifstream(linuxPath).good(); }

// The file's UTF-16LE text split at "\r\n" (a last line without a break is kept), as UTF-8.
inline std::vector<std::string> ReadLines(const std::string& linuxPath) {
  std::string bytes = ReadBytes(linuxPath);
  std::u16string text = zu::LeBytesToUtf16(bytes.data(), bytes.size());
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) {
      lines.push_back(zu::ToUtf8(text.substr(start)));
      break;
    }
    lines.push_back(zu::ToUtf8(text.substr(start, end - start)));
    start = end + 2;
  }
  return lines;
}

// The bytes of the file's first n lines with their "\r\n" (UTF-16LE); npos when it has fewer.
inline size_t LinesEnd(const std::string& bytes, size_t n) {
  const std::string crlf("\r\0\n\0", 4);
  size_t end = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t at = end;
    do {
      at = bytes.find(crlf, at);
    } while (at != std::string::npos && at % 2 != 0 && ++at);
    if (at == std::string::npos) return std::string::npos;
    end = at + crlf.size();
  }
  return end;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

// A fresh folder of the test and its Windows form.
struct TestFolder {
  TestFolder() : linuxDir(zu::testing::MakeTempDir("log")), windowsDir(zu::ToWindowsPath(linuxDir)) {}
  std::string Linux(const std::string& name) const { return linuxDir + "/" + name; }
  std::u16string Windows(const std::u16string& name) const { return windowsDir + u"\\" + name; }
  std::string linuxDir;
  std::u16string windowsDir;
};

}  // namespace ZuLogging::testing
