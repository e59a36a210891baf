#pragma once
// The page tests' run of dialog 1 with the scripted library, and what they read back from its log: the actions
// raised, the last text and property values the EXE side gave an item, and the files it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file/Paths.h"
#include "senddialog/tests/DialogRun.h"
#include "senddialog/testing/DialogTestSupport.h"
#include "senddialog/tests/StateFiles.h"

namespace pagetest {

// "control PAGE ID" lines.
inline std::string Controls(int page, std::initializer_list<int> ids) {
  std::string text;
  for (int id : ids) text += "control " + std::to_string(page) + " " + std::to_string(id) + "\n";
  return text;
}

inline std::vector<std::string> RaisedActions(const std::vector<std::string>& lines) {
  std::vector<std::string> raised;
  for (const std::string& line : lines)
    if (line.rfind("Action", 0) == 0) raised.push_back(line);
  return raised;
}

// What the last ApplyData of the item showed ("0=[...]"), empty when none.
inline std::string LastData(const std::vector<std::string>& lines, int id) {
  const std::string prefix = "Control " + std::to_string(id) + " ApplyData ";
  std::string last;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) last = line.substr(prefix.size());
  return last;
}

// The value the EXE side last gave the item's property.
inline std::optional<int> LastProperty(const std::vector<std::string>& lines, int id, int property) {
  const std::string prefix = "Control " + std::to_string(id) + " SetProperty " + std::to_string(property) + " ";
  std::optional<int> last;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) last = std::stoi(line.substr(prefix.size()));
  return last;
}

// A file of the user's temporary folder, as a Linux path.
inline std::string TempFile(const std::string& name) {
  WCHAR szTemp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, szTemp);
  return statetest::Native(std::u16string(szTemp) + std::u16string(name.begin(), name.end()));
}

template <class M = ZuDovecastBusinessLogicLib::CDovecastDialogMediator>
class PageTestT : public ::testing::Test {
 protected:
  // Dialog 1 runs the steps with the controls declared; the log afterwards.
  std::vector<std::string> Run(const std::string& controls, const std::string& steps) {
    m_ui.Write(controls + "on Call id=1 do " + steps + "\n");
    std::filesystem::remove(m_ui.LogPath());
    EXPECT_EQ(m_run.Run(), 0u);
    return m_ui.Lines();
  }

  dialogtest::UIScript m_ui{"DovecastDialogUI"};
  dialogtest::DialogRun<M> m_run;
};

}  // namespace pagetest
