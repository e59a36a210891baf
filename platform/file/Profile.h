#pragma once
// The private-profile (INI) functions with Windows' rules.
//  - A file name without a folder is looked for in the Windows folder (C:\Windows).
//  - A file that begins with the UTF-16LE byte-order mark is read and written as UTF-16LE; any other file, and a new
//    one, as code page 1252 (characters outside it are written as "?").
//  - Section and key names compare without regard to case; names and values are trimmed of blanks and tabs; a value
//    enclosed in a pair of matching quotes (" or ') loses them; lines beginning with ";" are comments. The first of
//    several equal sections or keys counts. A line without "=" is a key with an empty value.
//  - Reading: a missing key gives the default (null: empty) with its trailing blanks removed; a value that does not
//    fit is cut to nSize - 1 characters and nSize - 1 is returned. A null section lists the section names, a null key
//    the keys of the section: each name ends with a zero, the list with one more; a list that does not fit is cut
//    and ends with two zeros, and nSize - 2 is returned. A missing file reads as empty (last error 2).
//  - Writing: a null value deletes the key, a null key the whole section; a new key goes after the last key of its
//    section, a new section at the end. The new file replaces the old one at once (written beside it and renamed),
//    under a lock of the root that all processes' profile writers share. 3 when the folder is missing, 5 for a
//    read-only file.
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

ZU_WINAPI DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                         LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
ZU_WINAPI DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                         DWORD nSize, LPCSTR lpFileName);
// Leading blanks, a sign and decimal digits (or "0x" and hexadecimal digits), up to the first other character; a
// missing or empty value gives the default, a value without digits 0.
ZU_WINAPI UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
ZU_WINAPI BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
ZU_WINAPI BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
// "key=value" lines of the section, each ending with a zero, the list with one more (cut as the lists above).
ZU_WINAPI DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                          LPCWSTR lpFileName);
ZU_WINAPI DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
// Replaces the section's lines by the zero-separated "key=value" list (a null list deletes the section).
ZU_WINAPI BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);

namespace zu::file {

// Code page 1252 (the ANSI code page of the layer): the five unassigned bytes map to the C1 controls of the same
// value, as Windows does; characters without a byte become "?".
std::u16string DecodeAnsi(std::string_view bytes);
std::string EncodeAnsi(std::u16string_view text);

}  // namespace zu::file
