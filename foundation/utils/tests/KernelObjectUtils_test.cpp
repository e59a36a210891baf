/*
 * Checks the two things a shared kernel object needs: a scoped name and security attributes that
 * let other accounts open it. GenerateObjectName joins a scope prefix and the name, while the
 * attribute functions turn descriptor text into an allocated descriptor that the caller frees with
 * LocalFree. The mutex test uses both results together to create and reopen a real object.
 * Failures are checked by result code, by the state of the outputs and by traced lines.
 */
#include "foundation/utils/KernelObjectUtils.h"

#include "foundation/utils/tests/UtilsTrace.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/advapi/SidText.h"
#include "platform/kernel/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

using ZuUtils::CKernelObjectUtils;
using ZuUtilsTest::HasLine;
using ZuUtilsTest::TraceOf;

namespace {

// A backslash in an object name separates the scope prefix from the rest, so those inside the
// caller's name become '#': "a\b" in the global scope gives "Global\a#b". An empty name or a scope
// outside the known ones gives E_INVALIDARG.
TEST(GenerateObjectName, ScopesAndNames) {
  struct Case {
    int scope;
    const char16_t* name;
    HRESULT result;
    const char16_t* objectName;
  } cases[] = {
      {ZuUtils::ObjectNameScopeGlobal, u"VedraCacheMutex", S_OK, u"Global\\VedraCacheMutex"},
      {ZuUtils::ObjectNameScopeGlobal, u"a\\b", S_OK, u"Global\\a#b"},
      {ZuUtils::ObjectNameScopeGlobal, u"C:\\ProgramData\\Corvo\\", S_OK, u"Global\\C:#ProgramData#Corvo#"},
      {ZuUtils::ObjectNameScopeLocal, u"x", S_OK, u"Local\\x"},
      {ZuUtils::ObjectNameScopeSession, u"x", S_OK, u"Session\\x"},
      {ZuUtils::ObjectNameScopeGlobal, u"", E_INVALIDARG, u""},
      {7, u"x", E_INVALIDARG, u""},
      {-1, u"x", E_INVALIDARG, u""},
  };
  for (const auto& c : cases) {
    // Starts non-empty to show that a refused call clears the output.
    std::u16string objectName = u"old";
    EXPECT_EQ(CKernelObjectUtils::GenerateObjectName(static_cast<ZuUtils::ObjectNameScope>(c.scope), c.name,
                                                     objectName),
              c.result)
        << zu::ToUtf8(c.name) << " scope " << c.scope;
    EXPECT_EQ(objectName, c.objectName) << zu::ToUtf8(c.name) << " scope " << c.scope;
  }
  std::u16string objectName;
  std::vector<std::string> lines = TraceOf(
      [&] { CKernelObjectUtils::GenerateObjectName(ZuUtils::ObjectNameScopeGlobal, u"", objectName); });
  EXPECT_TRUE(HasLine(lines, "CKernelObjectUtils::GenerateObjectName: Invalid ObjectNameScope specified"))
      << ZuLogging::testing::Join(lines);
}

TEST(SecurityAttributes, GlobalAttributesCreateASharedMutex) {
  SECURITY_ATTRIBUTES sa;
  // The fill pattern makes any field the call forgets to set show up as a wrong value.
  std::memset(&sa, 0xCC, sizeof sa);
  ASSERT_EQ(CKernelObjectUtils::CreateGlobalSecurityAttributes(&sa), S_OK);
  // The 64-bit size: a 4-byte length, 4 bytes of padding, an 8-byte pointer, a 4-byte BOOL and 4
  // more of padding.
  EXPECT_EQ(sa.nLength, 24u);
  EXPECT_EQ(sa.bInheritHandle, TRUE);
  ASSERT_NE(sa.lpSecurityDescriptor, nullptr);
  // The DACL's first entry grants generic all to Local System, inherited by objects and containers.
  const auto* p = static_cast<const BYTE*>(sa.lpSecurityDescriptor);
  DWORD dacl = 0;
  // In a self-relative descriptor the DWORD at byte 16 is the offset of the DACL from the start; 0
  // would mean there is none.
  std::memcpy(&dacl, p + 16, 4);
  ASSERT_NE(dacl, 0u);
  WORD aces = 0;
  // The entry count is the WORD at byte 4 of the 8-byte ACL header.
  std::memcpy(&aces, p + dacl + 4, 2);
  EXPECT_EQ(aces, 8);
  // The first entry follows the ACL header, and its second byte holds the flags: 0x01 for object
  // plus 0x02 for container inheritance.
  EXPECT_EQ(p[dacl + 8 + 1], 0x03);
  // The SID comes after the 8-byte ACL header, the entry's 4-byte header and its 4-byte access
  // mask, hence dacl + 16.
  EXPECT_EQ(zu::security::SidToString(p + dacl + 16), "S-1-5-18");

  std::u16string name;
  ASSERT_EQ(CKernelObjectUtils::GenerateObjectName(ZuUtils::ObjectNameScopeGlobal, u"Zu\\CacheMutex", name), S_OK);
  HANDLE hMutex = ZuWinApi::g_pKernelApi->CreateMutexW(&sa, FALSE, name.c_str());
  ASSERT_NE(hMutex, nullptr) << "error " << GetLastError();
  HANDLE hAgain = ZuWinApi::g_pKernelApi->OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(hAgain, nullptr) << "the name is the object's";
  if (hAgain) ZuWinApi::g_pKernelApi->CloseHandle(hAgain);
  ZuWinApi::g_pKernelApi->CloseHandle(hMutex);
  // LocalFree returns null on success. The descriptor must stay alive until the mutex has been
  // created from it.
  EXPECT_EQ(ZuWinApi::g_pKernelApi->LocalFree(sa.lpSecurityDescriptor), nullptr);
}

TEST(SecurityAttributes, RefusedTextLeavesNoDescriptor) {
  SECURITY_ATTRIBUTES sa;
  std::memset(&sa, 0xCC, sizeof sa);
  std::vector<std::string> lines =
      TraceOf([&] { EXPECT_EQ(CKernelObjectUtils::CreateSecurityAttributes(&sa, u"D:(A;;GA;;;NOPE)"), E_FAIL); });
  // The pointer must be null rather than the fill pattern, or a caller that frees it after a
  // failure would pass garbage to LocalFree.
  EXPECT_EQ(sa.lpSecurityDescriptor, nullptr);
  EXPECT_EQ(sa.nLength, 24u);
  EXPECT_TRUE(HasLine(lines, "CKernelObjectUtils::CreateSecurityAttributes: "
                             "ConvertStringSecurityDescriptorToSecurityDescriptor failed"))
      << ZuLogging::testing::Join(lines);
  EXPECT_EQ(CKernelObjectUtils::CreateSecurityAttributes(nullptr, u"D:"), E_POINTER);
}

}  // namespace
