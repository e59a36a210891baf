#pragma once
// The registry: hives HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are files below $ZU_ROOT/registry/ (HKLM.hive,
// HKCU.hive; format in HiveFile.h), shared by every process of the root. HKEY_CLASSES_ROOT is the merged view of
// HKCU\Software\Classes over HKLM\Software\Classes. HKEY_USERS is an empty, read-only root.
//
// Every change locks the hive, re-reads it when another process changed it, and replaces the file by a complete
// new one (temporary file, rename), so a writer that dies never leaves a damaged hive. Readers notice other
// processes' changes on their next call.
//
// The functions return the Win32 error number (ERROR_SUCCESS on success) and leave the last error alone.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/kernel/Handle.h"

using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Access rights (the standard and generic rights come with the handle table).
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_WOW64_RES = 0x0300;
constexpr REGSAM KEY_READ = (READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY);
constexpr REGSAM KEY_WRITE = (READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY);
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// RegCreateKeyExW options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;
constexpr DWORD REG_OPTION_CREATE_LINK = 0x2;
constexpr DWORD REG_OPTION_BACKUP_RESTORE = 0x4;
constexpr DWORD REG_OPTION_OPEN_LINK = 0x8;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// RegGetValueW flags.
constexpr DWORD RRF_RT_REG_NONE = 0x00000001;
constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
constexpr DWORD RRF_RT_REG_MULTI_SZ = 0x00000020;
constexpr DWORD RRF_RT_REG_QWORD = 0x00000040;
constexpr DWORD RRF_RT_DWORD = RRF_RT_REG_BINARY | RRF_RT_REG_DWORD;
constexpr DWORD RRF_RT_QWORD = RRF_RT_REG_BINARY | RRF_RT_REG_QWORD;
constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
constexpr DWORD RRF_SUBKEY_WOW6464KEY = 0x00010000;
constexpr DWORD RRF_SUBKEY_WOW6432KEY = 0x00020000;
constexpr DWORD RRF_NOEXPAND = 0x10000000;
constexpr DWORD RRF_ZEROONFAILURE = 0x20000000;

// Limits, in characters without the terminator.
constexpr DWORD ZU_REG_MAX_KEY_NAME = 255;
constexpr DWORD ZU_REG_MAX_VALUE_NAME = 16383;
constexpr DWORD ZU_REG_MAX_DEPTH = 512;

// Paths: names split at "\", trailing "\" ignored, an empty name inside or a leading "\" gives
// ERROR_BAD_PATHNAME, a name over 255 characters ERROR_INVALID_PARAMETER. A null or empty sub-key names the key
// itself (a new handle to it).
// Rights: queries and RegQueryInfoKeyW need KEY_QUERY_VALUE, RegEnumKeyExW KEY_ENUMERATE_SUB_KEYS, value changes
// KEY_SET_VALUE, creating a key KEY_CREATE_SUB_KEY on the parent (opening one needs nothing), deleting keys any of
// KEY_SET_VALUE, KEY_CREATE_SUB_KEY or DELETE; otherwise ERROR_ACCESS_DENIED. Predefined keys have every right.
// A handle whose key was deleted (by any process) fails with ERROR_KEY_DELETED, also after a key of the same
// name was made again; it still closes.
// Enumeration: sub-keys in name order without regard to case, values in the order they were first set.
ZU_WINAPI LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// REG_OPTION_VOLATILE keys are kept like the others; REG_OPTION_CREATE_LINK gives ERROR_CALL_NOT_IMPLEMENTED.
// Class names and security attributes are not kept (every key reports an empty class).
ZU_WINAPI LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                  REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                  PHKEY phkResult, LPDWORD lpdwDisposition);
ZU_WINAPI LSTATUS RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult);
ZU_WINAPI LSTATUS RegCloseKey(HKEY hKey);
ZU_WINAPI LSTATUS RegFlushKey(HKEY hKey);

// RegQueryValueExW and RegEnumValueW give the stored bytes exactly (a string with the terminator it was stored
// with, or without one); with a null data pointer they give the size, with a short buffer ERROR_MORE_DATA and the
// size needed. RegGetValueW terminates strings (and string lists) that lack it, counting the terminator in the
// size, expands REG_EXPAND_SZ (reported as REG_SZ) unless RRF_NOEXPAND, and refuses a type outside dwFlags with
// ERROR_UNSUPPORTED_TYPE, a REG_DWORD/REG_QWORD of the wrong size (or REG_BINARY of the wrong size under
// RRF_RT_DWORD/RRF_RT_QWORD) with ERROR_DATATYPE_MISMATCH.
ZU_WINAPI LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                   LPDWORD lpcbData);
ZU_WINAPI LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                               PVOID pvData, LPDWORD pcbData);
ZU_WINAPI LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                 DWORD cbData);
ZU_WINAPI LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// RegDeleteKeyW refuses a key with sub-keys (ERROR_ACCESS_DENIED), as Windows does; an empty sub-key deletes the
// handle's own key. RegDeleteTreeW with a null or empty sub-key deletes the key's contents and keeps the key.
// A hive's root is never deleted.
ZU_WINAPI LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
ZU_WINAPI LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

ZU_WINAPI LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
ZU_WINAPI LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
ZU_WINAPI LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                   LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                   LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                   LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
