#pragma once
// BSTR: a counted UTF-16 string with the Windows layout. The 32-bit byte length sits in the four bytes before
// the characters and a null character follows them, so a BSTR also reads as a terminated string; a null BSTR
// counts as the empty string. A request larger than 2 GB gives a null BSTR (FALSE from the ReAlloc forms).
#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"

ZU_WINAPI BSTR SysAllocString(const OLECHAR* psz);
// ui characters from strIn, or ui zero characters when strIn is null.
ZU_WINAPI BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
// len bytes from psz (zeroes when null) and a null character after them.
ZU_WINAPI BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Replace *pbstr with a copy of psz (which may point into *pbstr); a null psz gives the empty string.
ZU_WINAPI INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
ZU_WINAPI INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
ZU_WINAPI void SysFreeString(BSTR bstrString);
ZU_WINAPI UINT SysStringLen(BSTR pbstr);
ZU_WINAPI UINT SysStringByteLen(BSTR bstr);
