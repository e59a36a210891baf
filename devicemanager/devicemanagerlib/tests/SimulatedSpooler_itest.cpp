// The queue readers against the project's simulated spooler rather than a fake: its printer data (kept in the
// registry), its size queries, its jobs and its access checks.
#include <gtest/gtest.h>

#include <cstring>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace ZuDeviceManager;

// Opens the queue with administrator access, since printer data is written through that handle.
// The assertions in this helper return from the helper and not from the calling test, so after a
// failed write the test goes on and its later expectations fail as well. The const_cast is there
// because the API takes a non-const byte pointer even for input.
void SetData(const std::u16string& printer, const std::u16string& key, const std::u16string& value, DWORD type,
             const void* data, DWORD cb) {
  zu::spool::testing::Printer p(printer, PRINTER_ACCESS_ADMINISTER);
  ASSERT_NE(p.get(), nullptr) << p.Error();
  ASSERT_EQ(
      SetPrinterDataExW(p.get(), key.c_str(), value.c_str(), type, static_cast<LPBYTE>(const_cast<void*>(data)), cb),
      ERROR_SUCCESS);
}

void SetText(const std::u16string& printer, const std::u16string& key, const std::u16string& value,
             const std::u16string& text) {
  // The size is in bytes and includes the terminating null: "1" is stored as (1 + 1) * 2 = 4 bytes
  // and the empty text as 2, so an empty value still exists as a value.
  SetData(printer, key, value, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

TEST(SimulatedSpoolerTest, PrinterDataAndDeviceParameters) {
  zu::spool::testing::AddPrinterNamed(u"Fax");
  SetText(u"Fax", u"PrinterDriverData", u"KeepJobFiles", u"1");
  SetText(u"Fax", u"PrinterDriverData", u"Empty", u"");
  const DWORD one = 1;
  SetData(u"Fax", u"PrinterDriverData", u"Number", REG_DWORD, &one, sizeof one);
  // This value ties the queue to a device node; the parameter set next is stored on that node and
  // not in the queue's own data.
  SetText(u"Fax", u"PnPData", u"DeviceInstanceId", u"USBPRINT\\CorvoFax\\7&1&0&USB001");
  ASSERT_EQ(zu::devtree::SetDeviceParameter(u"USBPRINT\\CorvoFax\\7&1&0&USB001", u"ProductFolder", u"FaxProduct"),
            0u);

  struct Case {
    const char* name;
    std::u16string value;
    HRESULT hr;
    std::u16string text;
  } cases[] = {
      {"text", u"KeepJobFiles", S_OK, u"1"},
      {"empty text", u"Empty", S_OK, u""},
      {"number", u"Number", ZU_E_DM_WRONG_TYPE, u"kept"},
      {"missing", u"DeviceType", ZU_E_DM_VALUE_NOT_FOUND, u"kept"},
  };
  for (const Case& c : cases) {
    // The text starts with a marker so that "left alone" can be told from "set to empty": the two
    // failing cases must keep it, while the empty value must replace it.
    std::u16string text = u"kept";
    EXPECT_EQ(CPrintUtil::GetPrinterDataValue(u"Fax", u"PrinterDriverData", c.value, text), c.hr) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  std::u16string text;
  // An unknown queue is reported as an invalid argument, unlike a missing value on a known queue.
  EXPECT_EQ(CPrintUtil::GetPrinterDataValue(u"No Such Queue", u"PrinterDriverData", u"KeepJobFiles", text),
            ZU_E_DM_INVALID_ARG);
  // The lookup starts from the queue name and must arrive at the parameter of the node named in
  // DeviceInstanceId.
  EXPECT_EQ(CPrintUtil::FindDeviceParameter(u"Fax", u"ProductFolder", text), S_OK);
  EXPECT_EQ(text, u"FaxProduct");

  // The restriction comes last because it blocks the reads above; KeepJobFiles was readable a
  // moment ago, so the new result comes from the access check alone.
  ASSERT_EQ(zu::spool::SetRestriction(u"Fax", zu::spool::Restriction::Data), ERROR_SUCCESS);
  EXPECT_EQ(CPrintUtil::GetPrinterDataValue(u"Fax", u"PrinterDriverData", u"KeepJobFiles", text),
            ZU_E_DM_ACCESS_DENIED);
}

TEST(SimulatedSpoolerTest, FindPrintJobIDsListsTheQueuesJobs) {
  zu::spool::testing::AddPrinterNamed(u"Fax Jobs");
  std::vector<DWORD> started;
  for (int i = 0; i < 3; ++i) {
    zu::spool::testing::Printer p(u"Fax Jobs");
    // Gives "page 1" to "page 3". The string is a named local because DOC_INFO_1W takes a writable
    // pointer that must stay valid during the call.
    std::u16string doc = u"page " + std::u16string(1, static_cast<char16_t>(u'1' + i));
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    const DWORD id = StartDocPrinterW(p.get(), 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(id, 0u) << GetLastError();
    started.push_back(id);
    EndDocPrinter(p.get());
  }
  std::vector<std::u16string> ids;
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"Fax Jobs", ids), S_OK);
  std::vector<std::u16string> expected;
  for (DWORD id : started) {
    // Identifiers are compared as decimal text. Digits are plain ASCII, so widening them one by
    // one is exact: job 12 becomes u"12".
    const std::string s = std::to_string(id);
    expected.emplace_back(s.begin(), s.end());
  }
  // Comparing vectors checks the order too: the jobs must be listed as they were started.
  EXPECT_EQ(ids, expected);

  ASSERT_EQ(zu::spool::SetRestriction(u"Fax Jobs", zu::spool::Restriction::Admin), ERROR_SUCCESS);
  // The list still holds three entries from the first call, so an empty result shows that the
  // function clears it even when it cannot read the queue, and reports success all the same.
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"Fax Jobs", ids), S_OK);
  EXPECT_TRUE(ids.empty()) << "no administrative open, no list";
}

}  // namespace
