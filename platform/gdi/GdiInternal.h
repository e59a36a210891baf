#pragma once
// What the GDI files share: the pixel surface of a bitmap, the object kinds behind the handles, the handle table
// and its lock.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace zu::gdi {

// The pixels of a bitmap. Rows are addressed from the top of the image whatever order they are stored in.
struct Surface {
  LONG width = 0;
  LONG height = 0;
  WORD bpp = 0;  // 1, 4, 8, 16 (5-5-5), 24 or 32
  DWORD stride = 0;
  bool bottomUp = false;
  BYTE* bits = nullptr;
  std::vector<RGBQUAD> palette;  // for 1, 4 and 8 bits; empty for a one-bit bitmap means black and white

  BYTE* Row(LONG y) const { return bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * stride; }
  bool Contains(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  COLORREF Get(LONG x, LONG y) const;
  void Set(LONG x, LONG y, COLORREF color);
  // The stored value a colour becomes (a palette index, a packed pixel); Put writes it.
  DWORD Encode(COLORREF color) const;
  void Put(LONG x, LONG y, DWORD value);
};

// Row size padded to a multiple of `align` bytes, or 0 when it does not fit in 32 bits.
DWORD PaddedRowBytes(LONG width, WORD bpp, DWORD align);

enum class Kind { kFont, kBitmap, kDC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  bool deletePending = false;
};

class RealFont;  // Font.cpp
struct PrinterState;  // PrinterDC.cpp

struct FontObject : Object {
  FontObject() : Object(Kind::kFont) {}
  LOGFONTW logfont{};
  std::shared_ptr<RealFont> real;  // made when the font is created (stock fonts on first use)
  int selections = 0;
};

struct BitmapObject : Object {
  BitmapObject() : Object(Kind::kBitmap) {}
  ~BitmapObject() override;
  Surface surface;
  bool dib = false;
  BITMAPINFOHEADER dibHeader{};
  HDC selectedInto = nullptr;
};

struct DCObject : Object {
  DCObject() : Object(Kind::kDC) {}
  bool memory = false;       // can hold a bitmap
  bool information = false;  // can answer questions only
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT textAlign = TA_TOP | TA_LEFT | TA_NOUPDATECP;
  POINT position{0, 0};
  std::shared_ptr<PrinterState> printer;  // a printer context's printer and document
};

// The one lock of all GDI state.
std::recursive_mutex& Lock();

// Handle table: a handle is the object's address, valid while the table holds it.
void* Insert(std::unique_ptr<Object> object);
Object* Find(const void* handle, Kind kind);
Object* FindAny(const void* handle);
void Destroy(const void* handle);

// The context's objects, checked; null (with the last error set) for a bad handle.
DCObject* FindDC(HDC hdc);
BitmapObject* FindBitmap(HGDIOBJ h);
FontObject* FindFont(HGDIOBJ h);
// The font selected into the context, realised; null when it cannot be.
RealFont* SelectedFont(DCObject& dc);
// The surface of the bitmap selected into a memory context, or null.
Surface* SelectedSurface(DCObject& dc);

// A printer context for the printer's name (PrinterDC.cpp); null with the spooler's error.
HDC CreatePrinterContext(LPCWSTR printer, const void* devMode);
// Aborts the context's open document and closes its printer; called by DeleteDC before the context goes.
void ClosePrinterContext(DCObject& dc);

// Stock objects made on first use.
HFONT StockFont(int index);
HBITMAP StockBitmap();
// Called when an object is selected out: frees it when a deletion waits.
void Deselected(HGDIOBJ h);

}  // namespace zu::gdi
