/*
 * Makes random identifiers with libuuid, formats them as text and frees that text. UuidCreate
 * stores the first three fields as numbers, which UuidToStringA prints straight back, and the
 * malloc'd string belongs to the caller until RpcStringFreeA. A process-wide status set by tests
 * can make UuidCreate fail.
 */
#include "platform/rpc/Rpc.h"

#include <uuid/uuid.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<RPC_STATUS> g_forcedStatus{RPC_S_OK};
}

namespace zu::rpc {
void SetUuidCreateStatusForTest(RPC_STATUS status) { g_forcedStatus = status; }
}  // namespace zu::rpc

RPC_STATUS UuidCreate(UUID* pUuid) {
  if (!pUuid) return RPC_S_INVALID_ARG;
  // Read once, so the test and the returned status agree even if another thread changes it between
  // them.
  const RPC_STATUS forced = g_forcedStatus;
  if (forced != RPC_S_OK) {
    std::memset(pUuid, 0, sizeof *pUuid);
    return forced;
  }
  uuid_t raw;
  uuid_generate_random(raw);
  // libuuid keeps the big-endian byte order of the text; the GUID's first three fields are numbers.
  pUuid->Data1 = (DWORD(raw[0]) << 24) | (DWORD(raw[1]) << 16) | (DWORD(raw[2]) << 8) | raw[3];
  // Raw bytes 0x89 and 0xab give 0x89ab.
  pUuid->Data2 = static_cast<WORD>((raw[4] << 8) | raw[5]);
  pUuid->Data3 = static_cast<WORD>((raw[6] << 8) | raw[7]);
  std::memcpy(pUuid->Data4, raw + 8, 8);
  return RPC_S_OK;
}

RPC_STATUS UuidToStringA(const UUID* pUuid, RPC_CSTR* pString) {
  if (!pUuid || !pString) return RPC_S_INVALID_ARG;
  // 32 hex digits, 4 hyphens and the terminator make 37.
  char* text = static_cast<char*>(std::malloc(37));
  if (!text) return RPC_S_OUT_OF_MEMORY;
  const UUID& u = *pUuid;
  std::snprintf(text, 37, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(u.Data1),
                u.Data2, u.Data3, u.Data4[0], u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4], u.Data4[5],
                u.Data4[6], u.Data4[7]);
  *pString = reinterpret_cast<RPC_CSTR>(text);
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeA(RPC_CSTR* pString) {
  if (!pString) return RPC_S_INVALID_ARG;
  std::free(*pString);
  *pString = nullptr;
  return RPC_S_OK;
}
