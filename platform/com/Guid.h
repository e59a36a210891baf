#pragma once
// GUIDs as text ("{6B29FC40-CA47-1067-B31D-00DD010662DA}") and new GUIDs.
#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"

// Writes the braced form (38 characters and the terminator); returns 39, or 0 when cchMax is too small.
ZU_WINAPI int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// The braced form in memory from CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
ZU_WINAPI HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
ZU_WINAPI HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// Parse the braced form; hex digits in either case. A null text gives GUID_NULL. A malformed text gives
// CO_E_CLASSSTRING (CLSIDFromString; there are no program identifiers to fall back to) or E_INVALIDARG
// (IIDFromString), and the output is GUID_NULL.
ZU_WINAPI HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
ZU_WINAPI HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
// A random (version 4) GUID.
ZU_WINAPI HRESULT CoCreateGuid(GUID* pguid);
