#pragma once
// FormatMessageW with the system's English message texts for the error numbers this system meets, and message
// strings with inserts (%1 … %99, optionally %1!d! style formats) from a va_list or an argument array.
#include <cstdarg>

#include "platform/base/WinTypes.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;


// Returns the characters stored without the terminator, 0 on failure: ERROR_MR_MID_NOT_FOUND for a number
// without a text, ERROR_RESOURCE_LANG_NOT_FOUND for a language other than neutral or English,
// ERROR_INSUFFICIENT_BUFFER when nSize characters do not hold the text and its terminator,
// ERROR_RESOURCE_TYPE_NOT_FOUND for FROM_HMODULE alone (modules carry no message tables here).
// With ALLOCATE_BUFFER, lpBuffer is an LPWSTR* that receives a LocalAlloc block (free with LocalFree).
// HRESULTs of the Win32 facility find the text of their error number.
ZU_WINAPI DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                               LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);
