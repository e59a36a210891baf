#pragma once
// GDI as the system uses it: device contexts (the display, information contexts and memory contexts), fonts over
// FreeType and fontconfig, text output and measurement, device-dependent bitmaps and DIB sections.
//
// Fonts: a face name resolves through fontconfig, so "Arial" is the metric-compatible Liberation Sans; a face that
// is not installed falls back to what fontconfig finds for the character set's language (a CJK font for the CJK
// sets), else its default. A negative height is the em height in pixels, a positive one the cell height; the
// metrics come from the font's Windows metrics (OS/2 usWinAscent and usWinDescent), as GDI takes them. Text is
// drawn without kerning, in whole-pixel advances, bi-level unless the font asks for anti-aliasing and the target
// has more than one bit per pixel. Escapement, orientation, underline and strike-out are not drawn.
//
// Bitmaps: CreateBitmap gives a device-dependent bitmap with rows padded to 16 bits (the GetBitmapBits form);
// CreateDIBSection one with rows padded to 32 bits, bottom row first for a positive height. Colours map to a
// one-bit bitmap by brightness (black 0, white 1), to a palette by the nearest entry.
//
// Every object is process-wide and guarded by one lock; handles are checked, so a stale or foreign handle fails
// with ERROR_INVALID_HANDLE instead of being used. Deleting an object that is still selected into a context
// succeeds and takes effect when it is selected out or the context is deleted. Stock objects are never deleted.
#include "platform/base/Export.h"
#include "platform/gdi/GdiTypes.h"

ZU_WINAPI HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pwszPort, const void* pDevMode);
ZU_WINAPI HDC CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pwszPort, const void* pDevMode);
ZU_WINAPI HDC CreateCompatibleDC(HDC hdc);
ZU_WINAPI BOOL DeleteDC(HDC hdc);
ZU_WINAPI int GetDeviceCaps(HDC hdc, int index);

ZU_WINAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
ZU_WINAPI BOOL DeleteObject(HGDIOBJ h);
ZU_WINAPI HGDIOBJ GetStockObject(int i);
ZU_WINAPI DWORD GetObjectType(HGDIOBJ h);
ZU_WINAPI int GetObjectW(HANDLE h, int c, LPVOID pv);

ZU_WINAPI UINT SetTextAlign(HDC hdc, UINT align);
ZU_WINAPI UINT GetTextAlign(HDC hdc);
ZU_WINAPI int SetBkMode(HDC hdc, int mode);
ZU_WINAPI int GetBkMode(HDC hdc);
ZU_WINAPI COLORREF SetBkColor(HDC hdc, COLORREF color);
ZU_WINAPI COLORREF GetBkColor(HDC hdc);
ZU_WINAPI COLORREF SetTextColor(HDC hdc, COLORREF color);
ZU_WINAPI COLORREF GetTextColor(HDC hdc);

ZU_WINAPI HFONT CreateFontIndirectW(const LOGFONTW* plf);
ZU_WINAPI HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                            DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                            DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName);
ZU_WINAPI BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW ptm);
ZU_WINAPI int GetTextFaceW(HDC hdc, int c, LPWSTR pszName);
ZU_WINAPI BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR psz, int c, LPSIZE psizl);
ZU_WINAPI BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR psz, int c);
ZU_WINAPI BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* prc, LPCWSTR psz, UINT c, const INT* pdx);

ZU_WINAPI HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* pBits);
ZU_WINAPI HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
ZU_WINAPI HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                   DWORD offset);
ZU_WINAPI LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID pvBits);
ZU_WINAPI int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID pvBits, LPBITMAPINFO pbmi, UINT usage);
ZU_WINAPI COLORREF GetPixel(HDC hdc, int x, int y);
ZU_WINAPI COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
