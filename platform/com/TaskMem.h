#pragma once
// The COM task allocator: memory that crosses an interface and is freed by the receiver.
#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"

ZU_WINAPI LPVOID CoTaskMemAlloc(SIZE_T cb);
ZU_WINAPI LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
ZU_WINAPI void CoTaskMemFree(LPVOID pv);
