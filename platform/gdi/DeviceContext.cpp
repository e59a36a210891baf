// Device contexts: the display (a context that draws nowhere), information contexts and memory contexts, and the
// attributes text output reads.
#include "platform/base/NotBuilt.h"
#include "platform/base/WideString.h"
#include "platform/base/WinError.h"
#include "platform/gdi/GdiInternal.h"

using namespace zu::gdi;

namespace {

// GetDeviceCaps answers with these fixed values when no bitmap surface stands behind the context.
constexpr int kDisplayDpi = 96;
constexpr int kDisplayWidth = 1920;
constexpr int kDisplayHeight = 1080;
constexpr int kDisplayBits = 32;

// The driver name decides when there is one; the device name counts only when the driver is null.
// Two null names are not the display.
bool IsDisplay(LPCWSTR driver, LPCWSTR device) {
  const char16_t* name = driver != nullptr ? driver : device;
  return name != nullptr && _wcsicmp(name, u"DISPLAY") == 0;
}

HDC NewContext(bool memory, bool information) {
  auto dc = std::make_unique<DCObject>();
  dc->memory = memory;
  dc->information = information;
  dc->font = StockFont(SYSTEM_FONT);
  // The count has to match the selections: DeleteDC takes this one back before it lets a waiting
  // deletion go ahead.
  if (FontObject* font = FindFont(reinterpret_cast<HGDIOBJ>(dc->font))) ++font->selections;
  // Memory contexts share the stock bitmap, so no selectedInto is recorded for it, and DeleteDC
  // leaves that field alone for stock bitmaps.
  if (memory) dc->bitmap = StockBitmap();
  return reinterpret_cast<HDC>(Insert(std::move(dc)));
}

HDC CreateDisplayContext(LPCWSTR driver, LPCWSTR device, bool information) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!IsDisplay(driver, device)) {
    return zu::NotBuilt<HDC>(zu::trace::Channel::Gdi, information ? "CreateICW of a printer" : "CreateDCW of a printer",
                             nullptr);
  }
  return NewContext(false, information);
}

// Runs f on the context under the lock, so a setter reads the old value and writes the new one in
// a single step. A bad handle gives the failure value, with the last error set by FindDC.
template <class T, class F>
T Attribute(HDC hdc, T failure, F&& f) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  return dc == nullptr ? failure : f(*dc);
}

}  // namespace

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR /*pwszPort*/, const void* pDevMode) {
  // When the names do not mean the display and a device is given, that device is taken as a
  // printer's name and the driver is ignored. With a null device the call goes on to the not-built
  // answer.
  if (!IsDisplay(pwszDriver, pwszDevice) && pwszDevice != nullptr) return CreatePrinterContext(pwszDevice, pDevMode);
  return CreateDisplayContext(pwszDriver, pwszDevice, false);
}

HDC CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR /*pwszPort*/, const void* /*pDevMode*/) {
  return CreateDisplayContext(pwszDriver, pwszDevice, true);
}

HDC CreateCompatibleDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // Null is accepted; a given context is only checked, since the new one takes no attributes from
  // it.
  if (hdc != nullptr && FindDC(hdc) == nullptr) return nullptr;
  return NewContext(true, false);
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if (dc->printer) ClosePrinterContext(*dc);
  // Both handles are read before Destroy frees the context. The selections are undone first, so
  // that Deselected can carry out a deletion that was waiting for them.
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(dc->font);
  const HGDIOBJ bitmap = reinterpret_cast<HGDIOBJ>(dc->bitmap);
  if (FontObject* f = FindFont(font)) --f->selections;
  if (BitmapObject* b = FindBitmap(bitmap); b != nullptr && !b->stock) b->selectedInto = nullptr;
  Destroy(hdc);
  Deselected(font);
  Deselected(bitmap);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  return Attribute(hdc, 0, [index](DCObject& dc) {
    const Surface* s = dc.memory ? SelectedSurface(dc) : nullptr;
    switch (index) {
      case TECHNOLOGY: return dc.printer ? DT_RASPRINTER : DT_RASDISPLAY;
      case HORZRES: return s != nullptr ? static_cast<int>(s->width) : kDisplayWidth;
      case VERTRES: return s != nullptr ? static_cast<int>(s->height) : kDisplayHeight;
      case BITSPIXEL: return s != nullptr ? static_cast<int>(s->bpp) : kDisplayBits;
      case PLANES: return 1;
      case LOGPIXELSX: case LOGPIXELSY: return kDisplayDpi;
      default: return 0;
    }
  });
}

UINT SetTextAlign(HDC hdc, UINT align) {
  return Attribute(hdc, GDI_ERROR, [align](DCObject& dc) {
    const UINT previous = dc.textAlign;
    dc.textAlign = align;
    return previous;
  });
}

UINT GetTextAlign(HDC hdc) {
  return Attribute(hdc, GDI_ERROR, [](DCObject& dc) { return dc.textAlign; });
}

int SetBkMode(HDC hdc, int mode) {
  // Checked before the handle, so a bad mode gives ERROR_INVALID_PARAMETER even with a bad handle.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Attribute(hdc, 0, [mode](DCObject& dc) {
    const int previous = dc.bkMode;
    dc.bkMode = mode;
    return previous;
  });
}

int GetBkMode(HDC hdc) {
  return Attribute(hdc, 0, [](DCObject& dc) { return dc.bkMode; });
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return Attribute(hdc, CLR_INVALID, [color](DCObject& dc) {
    const COLORREF previous = dc.bkColor;
    // Dropping the top byte turns 0x02FF8040 into 0xFF8040. It also keeps a stored colour from
    // ever equalling CLR_INVALID, which the getter returns for a bad handle.
    dc.bkColor = color & 0xFFFFFF;
    return previous;
  });
}

COLORREF GetBkColor(HDC hdc) {
  return Attribute(hdc, CLR_INVALID, [](DCObject& dc) { return dc.bkColor; });
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return Attribute(hdc, CLR_INVALID, [color](DCObject& dc) {
    const COLORREF previous = dc.textColor;
    dc.textColor = color & 0xFFFFFF;
    return previous;
  });
}

COLORREF GetTextColor(HDC hdc) {
  return Attribute(hdc, CLR_INVALID, [](DCObject& dc) { return dc.textColor; });
}
