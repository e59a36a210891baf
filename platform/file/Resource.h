#pragma once
// Resources compiled into a module. A module's code registers its resources while the module initialises (static
// initialisation of one of its own sources), naming any address inside the module as the anchor; the registry
// keys them by the module's HMODULE, the address the module is mapped at (as platform/module reports it; null is
// the main executable). Types and names are integers (MAKEINTRESOURCEW) or texts compared without regard to case.
//
//   namespace {
//   const char kAnchor = 0;
//   const bool kStrings = (zu::file::RegisterString(&kAnchor, 0x0409, 28042, u"<html>…"), true);
//   const bool kLogo = (zu::file::RegisterResource(&kAnchor, RT_RCDATA, u"LOGO", 0, kLogoBytes, sizeof kLogoBytes), true);
//   }
//
// Languages: FindResourceExW with a language finds that language only (1815 otherwise); language 0 and
// FindResourceW take the neutral entry, else US English (0x0409), else the lowest registered language.
// Registered data is copied and lives until the process ends; LockResource pointers stay valid.
#include "platform/base/WinTypes.h"

#include <string_view>


#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)


// 1813 unknown type, 1814 unknown name, 1815 no entry in that language.
ZU_WINAPI HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
ZU_WINAPI HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
ZU_WINAPI HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
ZU_WINAPI LPVOID LockResource(HGLOBAL hResData);
ZU_WINAPI DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
ZU_WINAPI BOOL FreeResource(HGLOBAL hResData);
// The string of the RT_STRING block id / 16 + 1 at position id % 16 (neutral language rules). Copies at most
// cchBufferMax - 1 characters and the terminator and returns how many it copied; with cchBufferMax 0 it stores a
// pointer to the (unterminated) text in *(LPWSTR*)lpBuffer and returns its length. 0 and 1814 when it is missing
// or empty.
ZU_WINAPI int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

namespace zu::file {

// The HMODULE of the module that holds the address (the main executable for null).
ZU_API HMODULE ModuleOfAddress(const void* address);

// Registers one resource of the anchor's module (a later registration of the same type, name and language
// replaces it for lookups made afterwards).
ZU_API void RegisterResource(const void* anchor, LPCWSTR type, LPCWSTR name, WORD language, const void* data,
                             DWORD size);
// Sets one string of the module's string table (kept as RT_STRING blocks in the Windows layout).
ZU_API void RegisterString(const void* anchor, WORD language, UINT id, std::u16string_view text);

}  // namespace zu::file
