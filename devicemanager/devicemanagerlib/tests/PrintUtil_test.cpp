#include "devicemanager/devicemanagerlib/PrintUtil.h"

#include <gtest/gtest.h>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "devicemanager/devicemanagerlib/tests/FakeSpooler.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/base/Utf.h"

namespace ZuDeviceManager {
namespace {

using ZuDeviceManagerTest::FakeSpooler;

const std::u16string kQueue = u"Fax Queue";
const std::u16string kUsbNode = u"USBPRINT\\CorvoFax\\7&2A1B&0&USB001";

class PrintUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetLibrary();
    m_spooler.Add(kQueue);
  }
  void TearDown() override {
    testing::ResetLibrary();
    EXPECT_EQ(m_spooler.OpenHandles(), 0) << "every opened queue is closed again";
  }

  FakeSpooler m_spooler;
};

TEST(DeviceManagerLibTest, UsesAreCountedAndAFailedStartCountsNothing) {
  testing::ResetLibrary();
  EXPECT_EQ(TermDeviceManagerLib(), ZU_E_DM_NOT_INITIALIZED) << "term without init";
  EXPECT_EQ(InitDeviceManagerLib(), S_OK);
  EXPECT_EQ(InitDeviceManagerLib(), S_OK);
  EXPECT_EQ(TermDeviceManagerLib(), S_OK);
  EXPECT_TRUE(IsDeviceManagerLibInitialized()) << "two inits need two terms";
  EXPECT_EQ(TermDeviceManagerLib(), S_OK);
  EXPECT_FALSE(IsDeviceManagerLibInitialized());

  testing::FailInitialization(ZU_E_DM_OUTOFMEMORY);
  EXPECT_EQ(InitDeviceManagerLib(), ZU_E_DM_OUTOFMEMORY);
  EXPECT_FALSE(IsDeviceManagerLibInitialized());
  EXPECT_EQ(TermDeviceManagerLib(), ZU_E_DM_NOT_INITIALIZED) << "the failed start owes no term";
  testing::ResetLibrary();
}

TEST_F(PrintUtilTest, GetPrinterDataValueMapsEveryAnswer) {
  m_spooler.SetText(kQueue, u"PrinterDriverData", u"KeepJobFiles", u"1");
  m_spooler.SetText(kQueue, u"PrinterDriverData", u"Bare", u"abc", false);
  m_spooler.SetText(kQueue, u"PrinterDriverData", u"Empty", u"");
  m_spooler.SetDword(kQueue, u"PrinterDriverData", u"Number", 1);
  m_spooler.Add(u"Locked").bDenyData = true;
  m_spooler.SetText(u"Locked", u"PrinterDriverData", u"KeepJobFiles", u"1");

  struct Case {
    const char* name;
    std::u16string printer, key, value;
    HRESULT hr;
    std::u16string text;
  } cases[] = {
      {"text value", kQueue, u"PrinterDriverData", u"KeepJobFiles", S_OK, u"1"},
      {"text without terminator", kQueue, u"PrinterDriverData", u"Bare", S_OK, u"abc"},
      {"empty text", kQueue, u"PrinterDriverData", u"Empty", S_OK, u""},
      {"not a string", kQueue, u"PrinterDriverData", u"Number", ZU_E_DM_WRONG_TYPE, u"sentinel"},
      {"missing value", kQueue, u"PrinterDriverData", u"DeviceType", ZU_E_DM_VALUE_NOT_FOUND, u"sentinel"},
      {"access denied", u"Locked", u"PrinterDriverData", u"KeepJobFiles", ZU_E_DM_ACCESS_DENIED, u"sentinel"},
      {"unknown queue", u"Nowhere", u"PrinterDriverData", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"sentinel"},
      {"empty queue name", u"", u"PrinterDriverData", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"sentinel"},
      {"empty key", kQueue, u"", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"sentinel"},
      {"empty value name", kQueue, u"PrinterDriverData", u"", ZU_E_DM_INVALID_ARG, u"sentinel"},
  };
  for (const Case& c : cases) {
    std::u16string text = u"sentinel";
    EXPECT_EQ(CPrintUtil::GetPrinterDataValue(c.printer, c.key, c.value, text), c.hr) << c.name;
    EXPECT_EQ(text, c.text) << c.name << ": got " << zu::ToUtf8(text);
  }
}

TEST_F(PrintUtilTest, FindDeviceParameterReadsTheQueuesNode) {
  ASSERT_EQ(zu::devtree::SetDeviceParameter(kUsbNode, u"KeepJobFiles", u"1"), ERROR_SUCCESS);
  m_spooler.Add(u"No Node");
  m_spooler.SetText(u"No Node", u"PnPData", u"DeviceInstanceId", u"USBPRINT\\Gone\\1");
  m_spooler.Add(u"Escape");
  m_spooler.SetText(u"Escape", u"PnPData", u"DeviceInstanceId", u"..\\..\\Software");
  m_spooler.SetText(kQueue, u"PnPData", u"DeviceInstanceId", kUsbNode);

  struct Case {
    const char* name;
    std::u16string printer, value;
    HRESULT hr;
    std::u16string text;
  } cases[] = {
      {"parameter present", kQueue, u"KeepJobFiles", S_OK, u"1"},
      {"value names ignore case", kQueue, u"keepjobfiles", S_OK, u"1"},
      {"parameter missing", kQueue, u"ProductFolder", ZU_E_DM_FAILURE, u"kept"},
      {"node missing", u"No Node", u"KeepJobFiles", ZU_E_DM_FAILURE, u"kept"},
      {"identifier leaving the device tree", u"Escape", u"KeepJobFiles", ZU_E_DM_FAILURE, u"kept"},
      {"queue without instance identifier", u"Nowhere", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"kept"},
  };
  for (const Case& c : cases) {
    std::u16string text = u"kept";
    EXPECT_EQ(CPrintUtil::FindDeviceParameter(c.printer, c.value, text), c.hr) << c.name;
    EXPECT_EQ(text, c.text) << c.name << ": got " << zu::ToUtf8(text);
  }

  m_spooler.Add(u"Bare Queue");
  std::u16string text;
  EXPECT_EQ(CPrintUtil::FindDeviceParameter(u"Bare Queue", u"KeepJobFiles", text), ZU_E_DM_VALUE_NOT_FOUND)
      << "the printer-data failure comes back unchanged";
}

TEST_F(PrintUtilTest, FindPrintJobIDsListsEveryJobInOrder) {
  m_spooler.Add(kQueue).jobs = {3, 7, 1200};
  std::vector<std::u16string> ids = {u"stale"};
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(kQueue, ids), S_OK);
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"3", u"7", u"1200"}));

  m_spooler.Add(u"Admin Only").bDenyAdmin = true;
  m_spooler.Add(u"Admin Only").jobs = {5};
  ids = {u"stale"};
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"Admin Only", ids), S_OK) << "a queue that cannot be administered";
  EXPECT_TRUE(ids.empty());

  ids = {u"stale"};
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"", ids), ZU_E_DM_INVALID_ARG);
  EXPECT_TRUE(ids.empty()) << "the list is emptied before the argument check";

  m_spooler.Add(u"Idle");
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"Idle", ids), S_OK);
  EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace ZuDeviceManager
