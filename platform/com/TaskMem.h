#pragma once
// The COM task allocator: memory that crosses an interface and is freed by the receiver.
#include "platform/com/ComTypes.h"

LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
