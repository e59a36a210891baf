#pragma once
// BSTR: a counted UTF-16 string with the Windows layout. The 32-bit byte length sits in the four bytes before
// the characters and a null character follows them, so a BSTR also reads as a terminated string; a null BSTR
// counts as the empty string. A request larger than 2 GB gives a null BSTR (FALSE from the ReAlloc forms).
#include "platform/com/ComTypes.h"

BSTR SysAllocString(const OLECHAR* psz);
// ui characters from strIn, or ui zero characters when strIn is null.
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
// len bytes from psz (zeroes when null) and a null character after them.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Replace *pbstr with a copy of psz (which may point into *pbstr); a null psz gives the empty string.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);
