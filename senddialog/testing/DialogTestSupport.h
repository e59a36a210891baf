#pragma once
// What the send-dialog tests share: a script for the dialog's scripted library and its log, a fax queue of the
// simulated spooler whose device is the network device CN12345, and printer data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/Utf.h"
#include "platform/registry/Registry.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/TestRoot.h"

namespace dialogtest {

constexpr const char16_t* kQueue = u"Fax";
constexpr const char16_t* kPrinterNode = u"ROOT\\PRINTER\\0000";

// A script for one scripted library (by its module name), and the log it writes.
class UIScript {
 public:
  explicit UIScript(const std::string& moduleName, const std::string& text = "")
      : m_variable("ZU_UI_SCRIPT_" + moduleName), m_path(zu::testing::MakeTempDir("ui") + "/" + moduleName + ".script") {
    Write(text);
    setenv(m_variable.c_str(), m_path.c_str(), 1);
  }
  ~UIScript() { unsetenv(m_variable.c_str()); }
  UIScript(const UIScript&) = delete;
  UIScript& operator=(const UIScript&) = delete;

  void Write(const std::string& text) const { std::ofstream(m_path, std::ios::trunc) << text; }
  std::string LogPath() const { return m_path.substr(0, m_path.size() - 7) + ".log"; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(LogPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string Text() const {
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }

 private:
  std::string m_variable;
  std::string m_path;
};

// Whether the lines hold the expected ones in this order (others may come between).
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  size_t next = 0;
  for (const std::string& line : lines)
    if (next < expected.size() && line == expected[next]) ++next;
  return next == expected.size();
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// A queue of the simulated spooler; without a node its printer data names no device.
inline void AddQueue(const std::u16string& wsQueue) {
  std::string message;
  zu::spool::PrinterOptions options;
  options.driver = u"Corvo Z 100 Fax";
  options.port = u"IP_127.0.0.5";
  ASSERT_EQ(zu::spool::AddPrinterCommand(wsQueue, options, message), 0u) << message;
}

inline void SetPrinterText(const std::u16string& wsQueue, const std::u16string& wsKey, const std::u16string& wsValue,
                           const std::u16string& wsText) {
  std::u16string name = wsQueue;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
  std::u16string data = wsText;
  EXPECT_EQ(SetPrinterDataExW(h, wsKey.c_str(), wsValue.c_str(), REG_SZ, reinterpret_cast<LPBYTE>(data.data()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR))),
            0u);
  ClosePrinter(h);
}

// A queue ("Fax" by default) whose device node is the network device CN12345 (its device file names the node).
inline void AddNetworkFaxQueue(const std::u16string& wsQueue = kQueue) {
  AddQueue(wsQueue);
  SetPrinterText(wsQueue, u"PnPData", u"DeviceInstanceId", kPrinterNode);
  ASSERT_EQ(zu::devtree::SetDeviceParameter(kPrinterNode, u"ProductFolder", u"CorvoFaxTest"), 0u);
  const std::u16string folder = ZuUtils::CPathUtils::CombinePath(
      ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, false), u"NetworkDevices", false);
  ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(folder), S_OK);
  ZuUtils::CIniFile ini;
  ASSERT_TRUE(ini.SetFileName(ZuUtils::CPathUtils::CombinePath(folder, u"CN12345.ini", false)));
  ASSERT_TRUE(ini.WriteString(u"PrinterInfo", u"DeviceInstanceId", kPrinterNode));
  ASSERT_TRUE(ini.WriteString(u"DeviceInfo", u"SerialNumber", u"CN12345"));
}

}  // namespace dialogtest
