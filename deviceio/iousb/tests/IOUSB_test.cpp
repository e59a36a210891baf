// The USB connection without a device: the modes of its paths, its refusals, the channel lock and the read-ahead
// of the printing class over scripted transfers. Over the USB emulator's device it is tested in sim/usb/tests.
#include "deviceio/iousb/IOUSB.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/kernel/Sync.h"

namespace ZuIOStack {
namespace {

// The class at the end of the path decides the connection's mode: this one gets the read-ahead
// buffer, while kRestPath gets neither that nor WinUSB, so between them they cover buffered and
// direct reads.
constexpr const char16_t* kPrintPath =
    u"\\\\?\\usb#vid_aaaa&pid_bbbb&mi_00#7&aaaa&0&0000#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
constexpr const char16_t* kRestPath = u"\\\\?\\usb#vid_aaaa&pid_bbbb#sn#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// The upper-case print path shows that the class is matched without regard to case. The print
// class counts only inside braces, whereas a WinUSB class is found bare as well.
TEST(IOUSB, ModesOfAPath) {
  struct Case {
    const char16_t* path;
    bool winUsb;
    bool shadow;
  } cases[] = {
      {kPrintPath, false, true},
      {u"\\\\?\\USB#VID_AAAA&PID_BBBB&MI_00#X#{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", false, true},
      {u"\\\\?\\usb#x#28d78fad-5a12-11d1-ae5b-0000f803a8c2", false, false},  // the print class only in braces
      {kRestPath, false, false},
      {u"\\\\?\\usb#x#{72463DE3-8406-4AF2-A13B-EB7351C94E2A}", true, false},
      {u"\\\\?\\usb#x#{afb4b8b5-6712-4af4-9c8e-127a201138d7}", true, false},
      {u"\\\\?\\usb#x#{03ED8E60-777A-48C8-903E-73A76923F00A}", true, false},
      {u"\\\\?\\usb#x#4e5b5531-ac60-4623-8672-bd70f28de4cc", true, false},  // WinUSB classes without braces
  };
  // Each case takes a fresh connection, so no mode can carry over from the path before it.
  for (const Case& c : cases) {
    CIOUSB usb;
    ASSERT_EQ(usb.Initialize(c.path), S_OK);
    EXPECT_EQ(usb.IsWinUsb(), c.winUsb) << zu::ToUtf8(c.path);
    EXPECT_EQ(usb.HasShadowBuffer(), c.shadow) << zu::ToUtf8(c.path);
    EXPECT_EQ(std::u16string(usb.GetServiceAddress()), c.path);
  }
}

TEST(IOUSB, ConstantsAndRefusals) {
  CIOUSB usb;
  EXPECT_EQ(usb.GetOpenTimeout(), 0u);
  EXPECT_EQ(usb.GetReadTimeout(), 8000u);
  EXPECT_EQ(usb.GetWriteTimeout(), 8000u);
  EXPECT_EQ(usb.GetReadWaitInterval(), 1000u);
  EXPECT_EQ(usb.GetConnectionType(), 1u);
  EXPECT_EQ(std::u16string(usb.GetAddress()), u"localhost");
  EXPECT_EQ(usb.GetPort(), nullptr);
  EXPECT_EQ(usb.GetServiceAddress(), nullptr);
  EXPECT_FALSE(usb.IsHTTPCapable());
  EXPECT_EQ(usb.Navigate(nullptr, nullptr, nullptr), IOError_Fail);
  EXPECT_EQ(usb.Initialize(u""), IOError_Fail);
  EXPECT_EQ(usb.Initialize(nullptr), IOError_Fail);
  ASSERT_EQ(usb.Initialize(kRestPath), S_OK);
  // S_OK from this overload does not mean that the address was taken: the path set first stays in
  // force, as the next check shows.
  EXPECT_EQ(usb.Initialize(u"10.0.0.5", true), S_OK) << "changes nothing";
  EXPECT_EQ(std::u16string(usb.GetServiceAddress()), kRestPath);
  unsigned char byte = 0;
  DWORD got = 0;
  EXPECT_EQ(usb.Read(nullptr, 1, &got, nullptr), IOError_Fail);
  EXPECT_EQ(usb.Read(&byte, 1, nullptr, nullptr), IOError_Fail);
  EXPECT_EQ(usb.Read(&byte, 1, &got, nullptr), IOError_Fail) << "not open";
  EXPECT_EQ(usb.Open(nullptr), IOError_Fail) << "nothing serves the path";
  EXPECT_FALSE(usb.IsOpen());
  // Closing without an open session is no error, so callers may close unconditionally after a
  // failed Open.
  EXPECT_EQ(usb.Close(), S_OK);
  EXPECT_EQ(usb.ShutDown(), S_OK);
  EXPECT_EQ(usb.JustClose(), S_OK);
  CIOUSB empty;
  EXPECT_EQ(empty.Open(nullptr), IOError_Fail) << "no path";
  EXPECT_EQ(empty.Initialize(static_cast<ZuDeviceManager::IDevice*>(nullptr), std::vector<DWORD>{4}), IOError_Fail);
}

TEST(IOUSB, LockNames) {
  EXPECT_EQ(CIOUSB::ChannelLockName(u"\\\\?\\usb#vid_aaaa&pid_bbbb#sn#{guid}"),
            u"Global\\##?#usb#vid_aaaa&pid_bbbb#sn#{guid}");
  EXPECT_EQ(CIOUSB::ChannelLockName(u"a\\b"), u"Global\\a#b");
}

// The lock is the existence of a named event, so two connections in one process exclude each other
// just as two processes would.
TEST(IOUSB, TheChannelLockObject) {
  CIOUSB first, second;
  const std::u16string name = CIOUSB::ChannelLockName(kRestPath);
  ASSERT_EQ(first.LockChannelObject(name), S_OK);
  EXPECT_TRUE(first.HoldsChannelLock());
  EXPECT_EQ(second.LockChannelObject(name), IOError_Busy);
  EXPECT_FALSE(second.HoldsChannelLock());
  EXPECT_EQ(first.LockChannelObject(name), S_OK) << "a held handle is closed first, then the lock taken again";
  first.UnlockChannelObject();
  EXPECT_FALSE(first.HoldsChannelLock());
  // The system deletes a named event with its last handle. A null here therefore also proves that
  // the refused attempt of the second connection left no handle open.
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr) << "gone with its last handle";
  EXPECT_EQ(second.LockChannelObject(name), S_OK);
  second.UnlockChannelObject();
}

// A descriptor that cannot be built: the lock is made all the same, with default security.
class NoSecurityUSB : public CIOUSB {
 protected:
  // Null attributes give the event default security, which stands in for a descriptor that failed
  // to build.
  std::unique_ptr<LockSecurity> MakeLockSecurity() override {
    struct Failed : LockSecurity {
      LPSECURITY_ATTRIBUTES Attributes() override { return nullptr; }
    };
    return std::make_unique<Failed>();
  }
};

TEST(IOUSB, ALockWithoutItsDescriptorIsStillALock) {
  NoSecurityUSB first;
  CIOUSB second;
  const std::u16string name = CIOUSB::ChannelLockName(kRestPath);
  ASSERT_EQ(first.LockChannelObject(name), S_OK);
  EXPECT_TRUE(first.HoldsChannelLock()) << "held through a real object";
  // The second connection builds its usual descriptor, yet it is refused: the name alone decides,
  // not the security the event was made with.
  EXPECT_EQ(second.LockChannelObject(name), IOError_Busy) << "and it keeps others out";
  first.UnlockChannelObject();
  EXPECT_EQ(second.LockChannelObject(name), S_OK);
}

// Reads answered from a script, counted: the read-ahead seen from below.
class ScriptedUSB : public CIOUSB {
 public:
  explicit ScriptedUSB(const char16_t* pszPath) {
    EXPECT_EQ(Initialize(pszPath), S_OK);
    // Read refuses a connection that is not open, so a real handle is put in place of an Open to
    // let calls reach DoReadFile.
    m_hIO = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // any handle: the script answers
  }
  ~ScriptedUSB() override {
    CloseHandle(m_hIO);
    // The base destructor runs after this one and must not find a handle that is already closed.
    m_hIO = INVALID_HANDLE_VALUE;
  }
  BOOL DoReadFile(void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED*) override {
    asked.push_back(ulSize);
    DWORD n = std::min(ulSize, available);
    // Reports one byte more than was asked, for instance 2049 for 2048, while the loop below still
    // fills only the caller's ulSize bytes.
    if (oversize) n = ulSize + 1;
    // The bytes count up and wrap at 256, so the byte at stream offset k is k modulo 256 and a
    // test can tell from a value where in the stream it came from.
    for (DWORD i = 0; i < std::min(n, ulSize); ++i) static_cast<unsigned char*>(pBuffer)[i] = next++;
    // The subtraction is capped because an oversized n may exceed what is available, and the
    // unsigned count would wrap.
    available -= std::min(n, available);
    *pulDone = n;
    return TRUE;
  }
  std::vector<DWORD> asked;
  DWORD available = 0;
  unsigned char next = 0;
  bool oversize = false;
};

TEST(IOUSB, ReadAheadOnThePrintingClass) {
  ScriptedUSB usb(kPrintPath);
  usb.available = 3000;
  unsigned char buffer[4096];
  DWORD got = 0;
  // A small read on an empty buffer is raised to a 2048-byte transfer, of which the caller gets
  // its 100 bytes.
  ASSERT_EQ(usb.Read(buffer, 100, &got, nullptr), S_OK);
  EXPECT_EQ(got, 100u);
  EXPECT_EQ(usb.asked, std::vector<DWORD>{2048});
  EXPECT_EQ(buffer[99], 99);
  DWORD total = got;
  // 1948 bytes are left in the buffer: nineteen reads of 100 and a last one of 48. That short read
  // shows that the tail of the buffer is not topped up by a new transfer.
  while (total < 2048) {
    ASSERT_EQ(usb.Read(buffer, 100, &got, nullptr), S_OK);
    EXPECT_EQ(got, std::min<DWORD>(100, 2048 - total));
    EXPECT_EQ(buffer[0], static_cast<unsigned char>(total));
    total += got;
  }
  EXPECT_EQ(usb.asked, std::vector<DWORD>{2048}) << "the later reads came from the buffer";
  ASSERT_EQ(usb.Read(buffer, 4096, &got, nullptr), S_OK);
  // The script held 3000 bytes and the refill took 2048, which leaves 952.
  EXPECT_EQ(got, 952u);
  EXPECT_EQ(usb.asked, (std::vector<DWORD>{2048, 4096})) << "a large read on an empty buffer goes straight";

  ScriptedUSB broken(kPrintPath);
  broken.oversize = true;
  EXPECT_EQ(broken.Read(buffer, 10, &got, nullptr), IOError_Fail) << "a refill reporting more than 2048 bytes";
  // The count still held 952 from the read above, so the zero shows that a failed read resets it.
  EXPECT_EQ(got, 0u);
}

TEST(IOUSB, EveryReadGoesStraightOnOtherPaths) {
  ScriptedUSB usb(kRestPath);
  usb.available = 1000;
  unsigned char buffer[100];
  DWORD got = 0;
  // Without the print class each request goes down at the caller's own size, never raised to 2048.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(usb.Read(buffer, 100, &got, nullptr), S_OK);
  EXPECT_EQ(usb.asked, (std::vector<DWORD>{100, 100, 100}));
}

}  // namespace
}  // namespace ZuIOStack
