// The printer utilities against the stand-in spooler: printer data, ports and monitors set up by zu-spool in
// another process are read back here through the spooler wrapper.
#include "foundation/utils/PrintUtil.h"

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

using ZuUtils::CPrintUtils;

namespace {

// Runs zu-spool (no shell) with this process's environment, and so its ZU_ROOT; its exit code.
int ZuSpool(std::vector<std::string> args) {
  static const std::string tool = zu::testing::BinaryDir() + "/tools/zu-spool/zu-spool";
  args.insert(args.begin(), tool);
  // These pointers lead into the strings of args, so args must not change from here until the
  // process is started. It is a copy, which is why the tool's path could be put in front.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // posix_spawn finds the end of the arguments by this null.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Exit codes run from 0 to 255, so -1 can't be mistaken for one. It means that the tool did not
  // start or did not end normally.
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting here ensures that the tool has finished its changes before the test reads them back.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test a new queue "Fax" with the same values. There is no TearDown: the queue stays
// behind and the next SetUp removes it.
class PrintUtilsSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    // The exit code is ignored because on the first run there may be no such queue.
    ZuSpool({"remove-printer", "Fax"});  // left by an earlier test of this process
    ASSERT_EQ(ZuSpool({"add-printer", "Fax", "--driver", "Corvo Fax Driver", "--port", "WSD-7f3a"}), 0);
    struct Value {
      std::vector<std::string> args;
    } values[] = {
        {{"DeviceType", "REG_SZ", "Tonerra"}},
        {{"Unterminated", "REG_SZ", "Tonerra", "--no-terminator"}},
        {{"Empty", "REG_SZ", ""}},
        {{"NoBytes", "REG_SZ", "", "--no-terminator"}},
        {{"Number", "REG_DWORD", "1"}},
        {{"List", "REG_MULTI_SZ", "a", "b"}},
        {{"Bytes", "REG_BINARY", "01 02"}},
    };
    for (auto& v : values) {
      // The first row, for example, becomes: set-data Fax PrinterDriverData DeviceType REG_SZ
      // Tonerra.
      std::vector<std::string> args = {"set-data", "Fax", "PrinterDriverData"};
      args.insert(args.end(), v.args.begin(), v.args.end());
      ASSERT_EQ(ZuSpool(args), 0) << v.args[0];
    }
  }
};

// Only the REG_SZ values come back as text, with or without a stored terminator; the number, the
// list and the bytes exist but give ERROR_BAD_ARGUMENTS. An unknown printer is reported as
// ERROR_INVALID_PARAMETER. In each failing row the caller's text must stay as it was.
TEST_F(PrintUtilsSpooler, PrinterDataSetByZuSpool) {
  struct Case {
    const char16_t* printer;
    const char16_t* value;
    DWORD result;
    const char16_t* text;  // after the call; it starts as "old"
  } cases[] = {
      {u"Fax", u"DeviceType", 0, u"Tonerra"},
      {u"Fax", u"Unterminated", 0, u"Tonerra"},
      {u"Fax", u"Empty", 0, u""},
      // A value of no bytes answers the size query with success: "any other result".
      {u"Fax", u"NoBytes", ERROR_INVALID_FUNCTION, u"old"},
      {u"Fax", u"Number", ERROR_BAD_ARGUMENTS, u"old"},
      {u"Fax", u"List", ERROR_BAD_ARGUMENTS, u"old"},
      {u"Fax", u"Bytes", ERROR_BAD_ARGUMENTS, u"old"},
      {u"Fax", u"Missing", ERROR_FILE_NOT_FOUND, u"old"},
      {u"No Such Fax", u"DeviceType", ERROR_INVALID_PARAMETER, u"old"},
  };
  for (const auto& c : cases) {
    std::u16string text = u"old";
    EXPECT_EQ(CPrintUtils::GetPrinterDataValue(c.printer, u"PrinterDriverData", c.value, text), c.result)
        << zu::ToUtf8(c.value);
    EXPECT_EQ(text, c.text) << zu::ToUtf8(c.value);
  }
}

TEST_F(PrintUtilsSpooler, RestrictedPrinterDataIsDenied) {
  ASSERT_EQ(ZuSpool({"restrict", "Fax", "data"}), 0);
  std::u16string text = u"old";
  EXPECT_EQ(CPrintUtils::GetPrinterDataValue(u"Fax", u"PrinterDriverData", u"DeviceType", text), ERROR_ACCESS_DENIED);
  EXPECT_EQ(text, u"old");
  // Lifting the restriction and reading again shows that the refusal came from it and not from a
  // missing value.
  ASSERT_EQ(ZuSpool({"restrict", "Fax", "none"}), 0);
  EXPECT_EQ(CPrintUtils::GetPrinterDataValue(u"Fax", u"PrinterDriverData", u"DeviceType", text), 0u);
  EXPECT_EQ(text, u"Tonerra");
}

// An unknown port still returns S_OK and leaves the string alone, so a caller has to look at the
// string to know whether a monitor was found.
TEST_F(PrintUtilsSpooler, MonitorOfTheQueuesPort) {
  ASSERT_EQ(ZuSpool({"add-monitor", "WSD Port Monitor"}), 0);
  ASSERT_EQ(ZuSpool({"add-port", "WSD-1234", "--monitor", "WSD Port Monitor"}), 0);
  struct Case {
    const char16_t* port;
    const char16_t* monitor;  // null: untouched
  } cases[] = {{u"WSD-1234", u"WSD Port Monitor"}, {u"wsd-1234", u"WSD Port Monitor"}, {u"WSD-9999", nullptr}};
  for (const auto& c : cases) {
    std::u16string monitor = u"untouched";
    EXPECT_EQ(CPrintUtils::GetMonitorNameFromPortName(c.port, monitor), S_OK) << zu::ToUtf8(c.port);
    EXPECT_EQ(monitor, c.monitor ? c.monitor : u"untouched") << zu::ToUtf8(c.port);
  }
}

}  // namespace
