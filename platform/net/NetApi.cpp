// The workstation query: the layer's computer name and a LAN group from the registry or the system.
#include "platform/net/NetApi.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/base/Utf.h"
#include "platform/base/WideCType.h"
#include "platform/file/Environment.h"
#include "platform/kernel/SystemVersion.h"
#include "platform/net/HostResolver.h"
#include "platform/registry/Registry.h"

namespace {

// The blocks handed out, so that a pointer from elsewhere is refused instead of freed.
struct Buffers {
  std::mutex lock;
  std::set<void*> live;
};

Buffers& LiveBuffers() {
  // Never destroyed, so a block can still be freed while the process is shutting down.
  static Buffers* const s_pBuffers = new Buffers;
  return *s_pBuffers;
}

std::u16string LanGroup() {
  WCHAR szValue[256] = {};
  // Counted in bytes, as the registry call expects: 512 for the 256 characters.
  DWORD cb = sizeof szValue;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kLanGroupKey, kLanGroupValue, RRF_RT_REG_SZ, nullptr, szValue, &cb) ==
          ERROR_SUCCESS &&
      szValue[0] != u'\0')
    return szValue;
  const std::string domain = zu::net::SystemDomainName();
  return domain.empty() ? u"WORKGROUP" : zu::ToUtf16(domain);
}

bool IsLocalServer(LMSTR servername) {
  if (!servername || !*servername) return true;
  std::u16string_view name(servername);
  // "\\\\PC1" in source form, two backslashes and the name, is compared as PC1.
  if (name.substr(0, 2) == u"\\\\") name.remove_prefix(2);
  return zu::EqualsNoCase(name, zu::WindowsComputerName());
}

// Copies the text with its terminating null and moves the cursor past it. There is no bounds
// check, so the block must have been sized for size() + 1 characters.
LPWSTR CopyInto(char*& pCursor, const std::u16string& text) {
  auto* p = reinterpret_cast<LPWSTR>(pCursor);
  std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  pCursor += (text.size() + 1) * sizeof(WCHAR);
  return p;
}

}  // namespace

NET_API_STATUS NetWkstaGetInfo(LMSTR servername, DWORD level, LPBYTE* bufptr) {
  if (!bufptr) return ERROR_INVALID_PARAMETER;
  *bufptr = nullptr;
  if (level == 101 || level == 102) return ERROR_CALL_NOT_IMPLEMENTED;
  if (level != 100) return ERROR_INVALID_LEVEL;
  if (!IsLocalServer(servername)) return ERROR_BAD_NETPATH;
  const std::u16string computer = zu::WindowsComputerName();
  const std::u16string group = LanGroup();
  // The structure and both strings share one block, so a single NetApiBufferFree releases them
  // all. The 2 counts the terminating nulls: PC1 and WORKGROUP take 32 + (3 + 9 + 2) * 2 = 60
  // bytes.
  const size_t size = sizeof(WKSTA_INFO_100) + (computer.size() + group.size() + 2) * sizeof(WCHAR);
  char* pBlock = new (std::nothrow) char[size];
  if (!pBlock) return ERROR_NOT_ENOUGH_MEMORY;
  auto* pInfo = new (pBlock) WKSTA_INFO_100{};
  char* pCursor = pBlock + sizeof(WKSTA_INFO_100);
  pInfo->wki100_platform_id = PLATFORM_ID_NT;
  pInfo->wki100_computername = CopyInto(pCursor, computer);
  pInfo->wki100_langroup = CopyInto(pCursor, group);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // If the query fails, both version fields keep the 0 they were initialised with.
  if (GetVersionExW(&version)) {
    pInfo->wki100_ver_major = version.dwMajorVersion;
    pInfo->wki100_ver_minor = version.dwMinorVersion;
  }
  {
    std::lock_guard<std::mutex> guard(LiveBuffers().lock);
    LiveBuffers().live.insert(pBlock);
  }
  *bufptr = reinterpret_cast<LPBYTE>(pBlock);
  return NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID Buffer) {
  if (!Buffer) return NERR_Success;
  {
    std::lock_guard<std::mutex> guard(LiveBuffers().lock);
    // Removing the pointer under the lock lets just one caller go on to delete it. A second free
    // of the same block finds no entry and gets ERROR_INVALID_PARAMETER, unless the address has
    // been handed out again.
    if (LiveBuffers().live.erase(Buffer) == 0) return ERROR_INVALID_PARAMETER;
  }
  delete[] static_cast<char*>(Buffer);
  return NERR_Success;
}
