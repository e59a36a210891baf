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
#include "platform/gdi/GdiTypes.h"

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pwszPort, const void* pDevMode);
HDC CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pwszPort, const void* pDevMode);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
BOOL DeleteObject(HGDIOBJ h);
HGDIOBJ GetStockObject(int i);
DWORD GetObjectType(HGDIOBJ h);
int GetObjectW(HANDLE h, int c, LPVOID pv);

UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);

HFONT CreateFontIndirectW(const LOGFONTW* plf);
HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW ptm);
int GetTextFaceW(HDC hdc, int c, LPWSTR pszName);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR psz, int c, LPSIZE psizl);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR psz, int c);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* prc, LPCWSTR psz, UINT c, const INT* pdx);

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* pBits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);
LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID pvBits);
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID pvBits, LPBITMAPINFO pbmi, UINT usage);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
