/*
 * Checks the workstation query: where the computer name and group come from, which server names
 * mean this machine, which levels are refused, and how the returned buffer is freed. Query makes
 * one level 100 call, copies the strings out and frees the buffer, so its callers own nothing.
 * SetLanGroup writes the registry value that the query prefers over the system's own group.
 */
#include "platform/net/NetApi.h"

#include "platform/base/Utf.h"
#include "platform/file/Environment.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The byte count includes the terminator: FAXLAB takes 7 units, so 14 bytes. A failed ASSERT
// leaves only this helper, and the calling test continues.
void SetLanGroup(const std::u16string& group) {
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanGroupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(hKey, kLanGroupValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(group.c_str()),
                           static_cast<DWORD>((group.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(hKey);
}

struct Info {
  std::u16string computer;
  std::u16string group;
};

NET_API_STATUS Query(LMSTR server, Info& info) {
  LPBYTE pBuffer = nullptr;
  const NET_API_STATUS status = NetWkstaGetInfo(server, 100, &pBuffer);
  if (status != NERR_Success) {
    EXPECT_EQ(pBuffer, nullptr);
    return status;
  }
  const auto* pInfo = reinterpret_cast<const WKSTA_INFO_100*>(pBuffer);
  EXPECT_EQ(pInfo->wki100_platform_id, PLATFORM_ID_NT);
  // Both strings are copied here, before the buffer they live in is freed.
  info = {pInfo->wki100_computername, pInfo->wki100_langroup};
  EXPECT_EQ(NetApiBufferFree(pBuffer), NERR_Success);
  return status;
}

TEST(NetWkstaGetInfo, LanGroupFromTheSettingElseTheSystem) {
  Info info;
  ASSERT_EQ(Query(nullptr, info), NERR_Success);
  EXPECT_EQ(info.computer, zu::WindowsComputerName());
  EXPECT_FALSE(info.group.empty()) << "the system's domain or WORKGROUP";
  SetLanGroup(u"FAXLAB");
  ASSERT_EQ(Query(nullptr, info), NERR_Success);
  EXPECT_EQ(info.group, u"FAXLAB");
  SetLanGroup(u"");
  ASSERT_EQ(Query(nullptr, info), NERR_Success);
  EXPECT_FALSE(info.group.empty()) << "an empty setting counts as none";
}

TEST(NetWkstaGetInfo, ServersAndLevels) {
  const std::u16string own = zu::WindowsComputerName();
  std::u16string lower = own;
  // Lowers ASCII letters only, to show that the server name is matched without regard to case.
  for (auto& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  struct Case {
    std::u16string server;
    bool null;
    NET_API_STATUS status;
  } cases[] = {
      {u"", true, NERR_Success},        {u"", false, NERR_Success},           {own, false, NERR_Success},
      {u"\\\\" + own, false, NERR_Success}, {u"\\\\" + lower, false, NERR_Success},
      {u"\\\\OTHERHOST", false, ERROR_BAD_NETPATH}, {u"\\\\", false, ERROR_BAD_NETPATH},
  };
  // The null flag tells a null server from an empty one; both mean this machine.
  for (auto& c : cases) {
    Info info;
    EXPECT_EQ(Query(c.null ? nullptr : c.server.data(), info), c.status) << zu::ToUtf8(c.server);
  }
  // Starting from a non-null value proves that the refused call itself clears the pointer.
  LPBYTE pBuffer = reinterpret_cast<LPBYTE>(1);
  EXPECT_EQ(NetWkstaGetInfo(nullptr, 101, &pBuffer), ERROR_CALL_NOT_IMPLEMENTED);
  EXPECT_EQ(pBuffer, nullptr);
  EXPECT_EQ(NetWkstaGetInfo(nullptr, 7, &pBuffer), ERROR_INVALID_LEVEL);
  EXPECT_EQ(NetWkstaGetInfo(nullptr, 100, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(NetApiBufferFree, RefusesWhatItDidNotHandOut) {
  char foreign[64];
  EXPECT_EQ(NetApiBufferFree(foreign), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(NetApiBufferFree(nullptr), NERR_Success);
  LPBYTE pBuffer = nullptr;
  ASSERT_EQ(NetWkstaGetInfo(nullptr, 100, &pBuffer), NERR_Success);
  // The first free makes the pointer unknown, so the second is refused like any foreign one.
  EXPECT_EQ(NetApiBufferFree(pBuffer), NERR_Success);
  EXPECT_EQ(NetApiBufferFree(pBuffer), ERROR_INVALID_PARAMETER) << "freed twice";
}

}  // namespace
