#pragma once
// A module resource as a COM stream of its own copy (the print-queue picker's pictures).
#include "platform/base/WinTypes.h"
#include "platform/com/Stream.h"

namespace ZuUtils {

// The resource's bytes in a new stream over movable global memory (freed with the stream). Any stream the
// caller passed in is released first. False, with *ppStream untouched, when the resource is missing or empty or
// memory runs out; false with *ppStream null when only the stream could not be made.
bool LoadResourceStream(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType, IStream** ppStream);

}  // namespace ZuUtils
