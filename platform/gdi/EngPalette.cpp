/*
 * Keeps a process-wide table of engine palettes, with each palette's address as its handle.
 * Creation checks the arguments for the mode, fills a palette and moves it into the table;
 * deletion and the mode query look the handle up there, so an unknown handle is never
 * dereferenced. One mutex, separate from the GDI lock, guards the table.
 */
#include "platform/gdi/EngPalette.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Trace.h"
#include "platform/base/WinError.h"

namespace {

struct EnginePalette {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  ULONG masks[3] = {};
};

struct Palettes {
  std::mutex lock;
  std::map<HPALETTE, std::unique_ptr<EnginePalette>> live;
};

// The table is never freed, so it stays usable while other static objects are destroyed at exit.
Palettes& Table() {
  static Palettes* table = new Palettes;
  return *table;
}

}  // namespace

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, ULONG flRed, ULONG flGreen, ULONG flBlue) {
  zu::trace::Line(zu::trace::Channel::Gdi, "EngCreatePalette(%u, %u)", iMode, cColors);
  auto palette = std::make_unique<EnginePalette>();
  palette->mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || pulColors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The colours are copied, so the caller's array need not outlive the call.
      palette->colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      if (flRed == 0 && flGreen == 0 && flBlue == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      palette->masks[0] = flRed;
      palette->masks[1] = flGreen;
      palette->masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  Palettes& table = Table();
  std::lock_guard guard(table.lock);
  // The address is taken before the move empties the pointer.
  HPALETTE handle = reinterpret_cast<HPALETTE>(palette.get());
  table.live.emplace(handle, std::move(palette));
  return handle;
}

BOOL EngDeletePalette(HPALETTE hpal) {
  Palettes& table = Table();
  std::lock_guard guard(table.lock);
  if (table.live.erase(hpal) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

ULONG zu::gdi::EngPaletteMode(HPALETTE hpal) {
  Palettes& table = Table();
  std::lock_guard guard(table.lock);
  auto it = table.live.find(hpal);
  // 0 cannot be a live palette's mode, because creation accepts only the four non-zero ones.
  return it == table.live.end() ? 0 : it->second->mode;
}
