#pragma once
// The RPC runtime's identifier functions over libuuid.
#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"

using RPC_STATUS = LONG;
using RPC_CSTR = unsigned char*;

constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;
constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1824;
constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;

ZU_WINAPI RPC_STATUS UuidCreate(UUID* pUuid);
// The text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case; freed with RpcStringFreeA.
ZU_WINAPI RPC_STATUS UuidToStringA(const UUID* pUuid, RPC_CSTR* pString);
ZU_WINAPI RPC_STATUS RpcStringFreeA(RPC_CSTR* pString);

namespace zu::rpc {
// For tests: UuidCreate answers this status (with the nil identifier for a failure code); RPC_S_OK restores the
// real generator.
ZU_API void SetUuidCreateStatusForTest(RPC_STATUS status);
}  // namespace zu::rpc
