/*
 * Drives the Read and Write of CIOCommon without a device. CScriptedIO replaces the two transfer
 * functions beneath them, so a test decides whether a read completes at once or stays pending, and
 * sees the size of each piece written. The tests then check splitting, refused arguments,
 * cancelling through the progress and the read budget, the slow cases under a virtual clock. Two
 * further tests cover the error mapping and the rule that only one network connection maker may be
 * set.
 */
#include "deviceio/iocommon/IOCommon.h"

#include <gtest/gtest.h>

#include <vector>

#include "deviceio/iocommon/ConnectionMaker.h"
#include "deviceio/testing/FakeConnection.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"

namespace {

using namespace ZuIOStack;

// The base's Read and Write over a handle whose transfers are scripted in DoReadFile and DoWriteFile.
class CScriptedIO : public fakes::CFakeConnection {
 public:
  // The value only has to differ from INVALID_HANDLE_VALUE, with which Read fails at once; the
  // scripted transfers ignore it.
  CScriptedIO() { m_hIO = reinterpret_cast<HANDLE>(0x1234); }
  // Withdrawn before the base destructors run, so that none of them meets a handle no system call
  // returned.
  ~CScriptedIO() override { m_hIO = INVALID_HANDLE_VALUE; }
  HRESULT Read(unsigned char* p, DWORD n, DWORD* pn, ZuUtils::IProgress* pr) override { return CIOCommon::Read(p, n, pn, pr); }
  HRESULT Write(const unsigned char* p, DWORD n, DWORD* pn, ZuUtils::IProgress* pr) override {
    return CIOCommon::Write(p, n, pn, pr);
  }
  void NoHandle() { m_hIO = INVALID_HANDLE_VALUE; }

  std::vector<DWORD> pieces;
  bool pendForever = false;
  DWORD readAnswer = 5;

  BOOL DoWriteFile(const void*, DWORD ulSize, DWORD* pulDone, OVERLAPPED*) override {
    pieces.push_back(ulSize);
    *pulDone = ulSize;
    return TRUE;
  }
  // FALSE with ERROR_IO_PENDING means the transfer has started. Nothing here completes it later,
  // so Read can end only by its budget or a stop.
  BOOL DoReadFile(void*, DWORD, DWORD* pulDone, OVERLAPPED*) override {
    if (pendForever) {
      SetLastError(ERROR_IO_PENDING);
      return FALSE;
    }
    *pulDone = readAnswer;
    return TRUE;
  }
};

class CStopProgress : public ZuUtils::CProgress {
 public:
  bool OnProgress(double, DWORD, va_list) override { return false; }
};

TEST(IOCommon, WriteSendsPiecesOfAtMost32768Bytes) {
  CScriptedIO io;
  std::vector<unsigned char> data(100000, 7);
  DWORD written = 0;
  ASSERT_EQ(io.Write(data.data(), 100000, &written, nullptr), 0);
  EXPECT_EQ(written, 100000u);
  // Three full pieces make 98304 bytes, which leaves 100000 - 98304 = 1696 for the last.
  EXPECT_EQ(io.pieces, (std::vector<DWORD>{32768, 32768, 32768, 1696}));
}

TEST(IOCommon, ArgumentsHandleAndStoppedProgress) {
  CScriptedIO io;
  unsigned char b[4];
  // Starts at 9 so that the final check for 0 proves Read cleared the count although it failed.
  DWORD n = 9;
  EXPECT_EQ(io.Read(nullptr, 4, &n, nullptr), IOError_Fail);
  EXPECT_EQ(io.Read(b, 4, nullptr, nullptr), IOError_Fail);
  EXPECT_EQ(io.Write(nullptr, 4, &n, nullptr), IOError_Fail);
  CStopProgress stop;
  EXPECT_EQ(io.Write(b, 4, &n, &stop), IOError_Cancelled);
  EXPECT_TRUE(io.pieces.empty()) << "nothing is sent once the progress says stop";
  io.NoHandle();
  EXPECT_EQ(io.Read(b, 4, &n, nullptr), IOError_Fail);
  EXPECT_EQ(n, 0u);
}

TEST(IOCommon, ReadThatCompletesAtOnceReturnsItsBytes) {
  CScriptedIO io;
  unsigned char b[16];
  DWORD n = 0;
  EXPECT_EQ(io.Read(b, sizeof b, &n, nullptr), 0);
  EXPECT_EQ(n, 5u);
  io.readAnswer = 0;  // the channel closed: a time-out at once, not a spin until the budget is spent
  const DWORD start = GetTickCount();
  EXPECT_EQ(io.Read(b, sizeof b, &n, nullptr), IOError_Timeout);
  EXPECT_EQ(n, 0u);
  EXPECT_LT(GetTickCount() - start, 1000u);
}

TEST(IOCommon, SilentReadEndsAfterItsBudgetWithTimeout) {
  zu::VirtualClock clock;
  CScriptedIO io;
  io.pendForever = true;
  io.SetReadTimeout(2000);
  unsigned char b[16];
  DWORD n = 9;
  const DWORD start = GetTickCount();
  EXPECT_EQ(io.Read(b, sizeof b, &n, nullptr), IOError_Timeout);
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(n, 0u);
  EXPECT_GE(elapsed, 2000u);
  // The read may overrun its budget by at most 110 ms, ending by 2110.
  EXPECT_LE(elapsed, 2000u + 10 + 100);
}

TEST(IOCommon, StopDuringAPendingReadCancels) {
  zu::VirtualClock clock;
  CScriptedIO io;
  io.pendForever = true;
  // Without a budget, only the progress can end this read.
  io.SetReadTimeout(INFINITE);
  CStopProgress stop;
  unsigned char b[16];
  DWORD n = 0;
  EXPECT_EQ(io.Read(b, sizeof b, &n, &stop), IOError_Cancelled);
}

// Success stays 0, and the last row shows that an unlisted code such as 1 gets the same answer as
// 0x83E8FAFC.
TEST(IOCommon, MapDeviceManagerError) {
  CScriptedIO io;
  const struct {
    DWORD in, out;
  } cases[] = {{0, 0},
               {0x83E8FAEF, 0x83E8F4FB},
               {0x83E8FAFA, 0x83E8F4FB},
               {0x83E8FAFB, 0x83E8F4FB},
               {0x83E8FAFD, 0x83E8F4FB},
               {0x83E8FFFE, 0x83E8F4FD},
               {0x83E8FAFC, 0x83E8F4FF},
               {1, 0x83E8F4FF}};
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<DWORD>(io.MapDeviceManagerError(static_cast<HRESULT>(c.in))), c.out) << std::hex << c.in;
}

}  // namespace

namespace {
ZuIOStack::IDeviceConnection* NoConnection(bool) { return nullptr; }
ZuIOStack::IDeviceConnection* AnotherNoConnection(bool) { return nullptr; }
}  // namespace

// The statement runs in a child process, so the maker set there does not stay behind in this one.
TEST(ConnectionMakerDeathTest, ASecondDifferentMakerEndsTheProgramInWords) {
  EXPECT_DEATH(
      {
        ZuIOStack::SetNetworkConnectionMaker(&NoConnection);
        ZuIOStack::SetNetworkConnectionMaker(&NoConnection);  // the same one again is no conflict
        ZuIOStack::SetNetworkConnectionMaker(&AnotherNoConnection);
      },
      "two network connection makers are linked");
}
