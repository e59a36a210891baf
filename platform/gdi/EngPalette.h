#pragma once
// The engine palettes that a printer driver hands GDI as its surface's default palette (DEVINFO's hpalDefault).
// A palette is an indexed colour table (PAL_INDEXED) or a description of the pixel layout (bit fields, RGB, BGR);
// GDI owns it once the driver returns it and deletes it when the device goes.
#include "platform/base/Export.h"
#include "platform/gdi/GdiTypes.h"

constexpr ULONG PAL_INDEXED = 0x00000001;
constexpr ULONG PAL_BITFIELDS = 0x00000002;
constexpr ULONG PAL_RGB = 0x00000004;
constexpr ULONG PAL_BGR = 0x00000008;

// Null with ERROR_INVALID_PARAMETER for an unknown mode, an indexed palette without colours or bit fields without
// masks.
ZU_WINAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, ULONG flRed, ULONG flGreen,
                                    ULONG flBlue);
// FALSE with ERROR_INVALID_HANDLE for a handle that EngCreatePalette did not give or that is already deleted.
ZU_WINAPI BOOL EngDeletePalette(HPALETTE hpal);

namespace zu::gdi {

// The mode of a live engine palette, 0 for any other handle (for the driver-core host's checks).
ZU_API ULONG EngPaletteMode(HPALETTE hpal);

}  // namespace zu::gdi
