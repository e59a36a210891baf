#pragma once
// What the recipients-page tests share: a dialog run whose scripted library holds every item of page 18, a
// Windows Address Book emptied per test, and readers of the library's log by item.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/registry/Registry.h"
#include "senddialog/testing/WabFixture.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/tests/DialogRun.h"
#include "senddialog/testing/DialogTestSupport.h"

namespace rptest {

using ZuDovecastBusinessLogicLib::CDovecastDialogMediator;
using ZuDovecastBusinessLogicLib::CDovecastDialogState;
using ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague;

// The dialog without the network: the firewall test passes at once.
class Mediator : public CDovecastDialogMediator {
 public:
  HRESULT IsBlockedByFirewall(ZuUtils::IProgress*) override { return S_OK; }
};

// A device phone-book entry as the speed-dial loader takes it.
struct PhoneBookEntry {
  DWORD IDNumber;
  std::u16string Name;
  std::u16string PhoneNumber;
  bool IsGroup = false;
};

constexpr int kUnset = INT_MIN;

inline std::string PageControls() {
  std::string text;
  for (int id : {28011, 28012, 28013, 28014, 28015, 28016, 28017, 28018, 28019, 28020, 28021, 28022, 28023, 28024,
                 28025, 28053, 28054, 28091, 28092, 28093})
    text += "control 18 " + std::to_string(id) + "\n";
  return text;
}

// The log from the note's line (exclusive) to the next note (or the end).
inline std::vector<std::string> Segment(const std::vector<std::string>& lines, const std::string& note) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : lines) {
    if (line == "note " + note) {
      in = true;
      continue;
    }
    if (in && line.rfind("note ", 0) == 0) break;
    if (in) out.push_back(line);
  }
  return out;
}

// What the item's last ApplyData carried ("0=[...] 1=[...]"), "" when it had none.
inline std::string Applied(const std::vector<std::string>& lines, int id) {
  const std::string prefix = "Control " + std::to_string(id) + " ApplyData ";
  std::string last;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) last = line.substr(prefix.size());
  return last;
}

// The last value the EXE side set for the item's property; kUnset when it set none.
inline int Property(const std::vector<std::string>& lines, int id, int property) {
  const std::string prefix = "Control " + std::to_string(id) + " SetProperty " + std::to_string(property) + " ";
  int value = kUnset;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) value = std::stoi(line.substr(prefix.size()));
  return value;
}

inline std::vector<std::string> Raised(const std::vector<std::string>& lines) {
  std::vector<std::string> raised;
  for (const std::string& line : lines)
    if (line.rfind("Action", 0) == 0) raised.push_back(line);
  return raised;
}

// Whether the EXE side changed the item (the synchronisation's look at an unchanged item does not count).
inline bool Touched(const std::vector<std::string>& lines, int id) {
  const std::string prefix = "Control " + std::to_string(id) + " ";
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0 && line != prefix + "GetProperty 9 -> 0") return true;
  return false;
}

class RecipientsTest : public zu::testing::wab::WabFixture {
 protected:
  void SetUp() override {
    WabFixture::SetUp();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Clients");
  }

  // Dialog 1 runs the steps on page 18; the log afterwards.
  std::vector<std::string> Run(const std::string& steps, const std::string& extra = "") {
    return RunWith(m_run, steps, extra);
  }
  // The same with a run of its own (a case of a table), on a log of its own.
  std::vector<std::string> RunWith(dialogtest::DialogRun<Mediator>& run, const std::string& steps,
                                   const std::string& extra = "") {
    std::remove(m_ui.LogPath().c_str());
    m_ui.Write(PageControls() + extra + "on Call id=1 do " + steps + "\n");
    EXPECT_EQ(run.Run(), 0u);
    return m_ui.Lines();
  }

  CDovecastDialogState& State() { return m_run.State(); }
  CDovecastDialogUIColleague& Colleague() { return m_run.Mediator().GetColleague(); }

  // The book's persons by display name, each with its home and business fax.
  static std::vector<std::string> Book() {
    std::vector<std::string> out;
    for (const zu::wab::Entry& e : zu::wab::ListEntries())
      out.push_back(zu::ToUtf8(e.DisplayName()) + "|" + zu::ToUtf8(Text(e, PR_HOME_FAX_NUMBER_W)) + "|" +
                    zu::ToUtf8(Text(e, PR_BUSINESS_FAX_NUMBER_W)));
    return out;
  }
  static void AddMailClientWithMapi() {
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Any Mail", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &hKey, nullptr),
              0);
    const std::u16string wsPath = u"C:\\Mail\\mapi.dll";
    ASSERT_EQ(RegSetValueExW(hKey, u"DLLPathEx", 0, REG_SZ, reinterpret_cast<const BYTE*>(wsPath.c_str()),
                             static_cast<DWORD>((wsPath.size() + 1) * 2)),
              0);
    RegCloseKey(hKey);
  }

  dialogtest::UIScript m_ui{"DovecastDialogUI"};
  dialogtest::DialogRun<Mediator> m_run;
};

}  // namespace rptest
