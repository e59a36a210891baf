#pragma once
// The WAB's memory blocks (IWABObject::AllocateBuffer, AllocateMore, FreeBuffer): a head block owns the blocks
// linked to it and frees them with itself.
#include "platform/wab/Wab.h"

namespace zu::wab {

SCODE AllocateBuffer(ULONG cb, LPVOID* ppBuffer);
SCODE AllocateMore(ULONG cb, LPVOID pObject, LPVOID* ppBuffer);
ULONG FreeBuffer(LPVOID pBuffer);

}  // namespace zu::wab
