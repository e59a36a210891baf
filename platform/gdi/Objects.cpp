// GDI objects: the handle table, stock objects, selection and deletion.
#include <cstring>
#include <unordered_map>

#include "platform/base/WinError.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/RealFont.h"

namespace zu::gdi {

namespace {

// Owns the objects, keyed by their own address, which is also the handle value. The map is
// allocated once and not freed, so it can still be used while static objects are destroyed at
// exit.
std::unordered_map<const void*, std::unique_ptr<Object>>& Table() {
  static auto* table = new std::unordered_map<const void*, std::unique_ptr<Object>>();
  return *table;
}

// The kind is compared before the downcast, so T must be the type that belongs to the kind passed.
// Unlike Find, a miss sets the last error.
template <class T>
T* Checked(HGDIOBJ h, Kind kind) {
  Object* o = Find(h, kind);
  if (o == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return static_cast<T*>(o);
}

// The new selection is counted before the old one is released, and Deselected runs after both.
// Selecting the font already in the context takes its count from 1 to 2 and back to 1.
HGDIOBJ SelectFont(DCObject& dc, FontObject& font) {
  HFONT previous = dc.font;
  dc.font = reinterpret_cast<HFONT>(&font);
  ++font.selections;
  if (FontObject* old = FindFont(previous)) --old->selections;
  Deselected(reinterpret_cast<HGDIOBJ>(previous));
  return reinterpret_cast<HGDIOBJ>(previous);
}

HGDIOBJ SelectBitmap(DCObject& dc, BitmapObject& bitmap) {
  HDC self = reinterpret_cast<HDC>(&dc);
  // Bitmaps go only into memory contexts, and into one at a time. Selecting one again into the
  // context that holds it is allowed, and the stock bitmap may be in several at once.
  if (!dc.memory || (bitmap.selectedInto != nullptr && bitmap.selectedInto != self && !bitmap.stock)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP previous = dc.bitmap;
  // The old bitmap is released before the new one is marked. If both are the same, the reverse
  // order would leave selectedInto null on a bitmap still in the context.
  if (BitmapObject* old = FindBitmap(reinterpret_cast<HGDIOBJ>(previous)); old != nullptr && !old->stock) {
    old->selectedInto = nullptr;
  }
  dc.bitmap = reinterpret_cast<HBITMAP>(&bitmap);
  if (!bitmap.stock) bitmap.selectedInto = self;
  Deselected(reinterpret_cast<HGDIOBJ>(previous));
  return reinterpret_cast<HGDIOBJ>(previous);
}

// Fonts are counted because several contexts may share one; a bitmap needs only the one context
// that holds it.
bool StillSelected(const Object& o) {
  if (o.kind == Kind::kFont) return static_cast<const FontObject&>(o).selections > 0;
  if (o.kind == Kind::kBitmap) return static_cast<const BitmapObject&>(o).selectedInto != nullptr;
  return false;
}

}  // namespace

// Recursive, so that a thread holding it can call another function that takes it. The lookup and
// selection helpers here do not lock; their callers must hold it.
std::recursive_mutex& Lock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

// The table owns the object from here until Destroy. The address is taken first, since the pointer
// is moved away in the next step.
void* Insert(std::unique_ptr<Object> object) {
  void* handle = object.get();
  Table().emplace(handle, std::move(object));
  return handle;
}

// The handle is looked up by value and not dereferenced, so a stale one gives null unless a newer
// object has received the same address.
Object* FindAny(const void* handle) {
  if (handle == nullptr) return nullptr;
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : it->second.get();
}

Object* Find(const void* handle, Kind kind) {
  Object* o = FindAny(handle);
  return o != nullptr && o->kind == kind ? o : nullptr;
}

// Removes the object without asking whether it is selected; DeleteObject and Deselected check that
// first. An unknown handle does nothing.
void Destroy(const void* handle) { Table().erase(handle); }

DCObject* FindDC(HDC hdc) { return Checked<DCObject>(reinterpret_cast<HGDIOBJ>(hdc), Kind::kDC); }
BitmapObject* FindBitmap(HGDIOBJ h) { return static_cast<BitmapObject*>(Find(h, Kind::kBitmap)); }
FontObject* FindFont(HGDIOBJ h) { return static_cast<FontObject*>(Find(h, Kind::kFont)); }

// The real font is built on first use and kept in the font object, so contexts sharing the font
// share it too. If none was made, the next call tries again.
RealFont* SelectedFont(DCObject& dc) {
  FontObject* font = FindFont(reinterpret_cast<HGDIOBJ>(dc.font));
  if (font == nullptr) return nullptr;
  if (!font->real) font->real = RealFont::Create(font->logfont);
  return font->real.get();
}

Surface* SelectedSurface(DCObject& dc) {
  BitmapObject* bitmap = FindBitmap(reinterpret_cast<HGDIOBJ>(dc.bitmap));
  return bitmap != nullptr ? &bitmap->surface : nullptr;
}

// Made once per index and then reused. The static map has no lock of its own, so the caller must
// hold Lock().
HFONT StockFont(int index) {
  static std::unordered_map<int, HFONT> fonts;
  if (auto it = fonts.find(index); it != fonts.end()) return it->second;
  auto font = std::make_unique<FontObject>();
  font->stock = true;
  LOGFONTW& lf = font->logfont;
  const bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
  const char16_t* face = fixed ? u"Courier New" : u"Arial";
  // Index 17 gives Arial at -11 and normal weight; index 13 gives Arial at 16 and bold.
  lf.lfHeight = index == DEFAULT_GUI_FONT || index == ANSI_VAR_FONT ? -11 : 16;
  lf.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
  lf.lfPitchAndFamily = fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
  // The length leaves out the terminator, so the rest of lfFaceName must already be zero.
  std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * sizeof(WCHAR));
  HFONT handle = reinterpret_cast<HFONT>(Insert(std::move(font)));
  fonts.emplace(index, handle);
  return handle;
}

HBITMAP StockBitmap() {
  static HBITMAP stock = [] {
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->stock = true;
    Surface& s = bitmap->surface;
    s.width = s.height = 1;
    s.bpp = 1;
    // One pixel of 1 bit still takes a row of 2 bytes, as rows of a device-dependent bitmap are
    // word-aligned.
    s.stride = 2;
    s.bits = static_cast<BYTE*>(std::calloc(1, 2));
    return reinterpret_cast<HBITMAP>(Insert(std::move(bitmap)));
  }();
  return stock;
}

// Completes a deletion that DeleteObject had to put off, once the last selection is gone. Call it
// after the context and the counts have been updated.
void Deselected(HGDIOBJ h) {
  Object* o = FindAny(h);
  if (o != nullptr && o->deletePending && !StillSelected(*o)) Destroy(h);
}

}  // namespace zu::gdi

using namespace zu::gdi;

// Returns the handle selected before, so that the caller can restore it. An object waiting for
// deletion is still in the table but can no longer be selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return nullptr;
  Object* o = FindAny(h);
  if (o == nullptr || o->deletePending) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (o->kind == Kind::kFont) return SelectFont(*dc, *static_cast<FontObject*>(o));
  if (o->kind == Kind::kBitmap) return SelectBitmap(*dc, *static_cast<BitmapObject*>(o));
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// A font held by two contexts is only marked here; it goes when the second one selects another
// font. Stock objects report success and stay, and contexts are refused.
BOOL DeleteObject(HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Object* o = FindAny(h);
  if (o == nullptr || o->kind == Kind::kDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  if (StillSelected(*o)) {
    o->deletePending = true;
    return TRUE;
  }
  Destroy(h);
  return TRUE;
}

HGDIOBJ GetStockObject(int i) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  switch (i) {
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT:
      return reinterpret_cast<HGDIOBJ>(StockFont(i));
    default:
      return nullptr;
  }
}

DWORD GetObjectType(HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Object* o = FindAny(h);
  if (o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::kFont: return OBJ_FONT;
    case Kind::kBitmap: return OBJ_BITMAP;
    case Kind::kDC: return static_cast<DCObject*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

// Returns the number of bytes copied, or the size needed when pv is null. Fonts may be cut short,
// but a bitmap needs room for at least a BITMAP.
int GetObjectW(HANDLE h, int c, LPVOID pv) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Object* o = FindAny(h);
  if (o == nullptr || o->kind == Kind::kDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (o->kind == Kind::kFont) {
    if (pv == nullptr) return sizeof(LOGFONTW);
    // With c = 60 the copy ends 32 bytes into lfFaceName, so the caller gets 16 characters of the
    // name, perhaps without a terminator.
    const int n = c < static_cast<int>(sizeof(LOGFONTW)) ? c : static_cast<int>(sizeof(LOGFONTW));
    if (n <= 0) return 0;
    std::memcpy(pv, &static_cast<FontObject*>(o)->logfont, static_cast<size_t>(n));
    return n;
  }
  const BitmapObject& b = *static_cast<BitmapObject*>(o);
  const int full = b.dib ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
  if (pv == nullptr) return full;
  if (c < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DIBSECTION ds{};
  ds.dsBm.bmWidth = b.surface.width;
  ds.dsBm.bmHeight = b.surface.height;
  ds.dsBm.bmWidthBytes = static_cast<LONG>(b.surface.stride);
  ds.dsBm.bmPlanes = 1;
  ds.dsBm.bmBitsPixel = b.surface.bpp;
  // Only a DIB section gives out the address of its pixels; other bitmaps report null.
  ds.dsBm.bmBits = b.dib ? b.surface.bits : nullptr;
  ds.dsBmih = b.dibHeader;
  // For a DIB section, c = 64 yields the 32 bytes of the BITMAP and c = 104 the whole structure.
  const int n = b.dib && c >= static_cast<int>(sizeof(DIBSECTION)) ? full : static_cast<int>(sizeof(BITMAP));
  std::memcpy(pv, &ds, static_cast<size_t>(n));
  return n;
}
