#pragma once
// A fixture scanner: $ZU_ROOT/wia/devices/<name>/device.json and its pages/ (PPM, PGM, PBM or BMP files, in name
// order: the flatbed scans the first, the feeder every one).
//
// device.json: {"name", "description", "vendor", "type" (STI type, 1 scanner), "subtype",
//   "create": "busy" | "offline" | "unreachable" | "jammed" (what CreateDevice answers), "root": {props}, "item": {props},
//   "formats": ["MEMORYBMP", "BMP", "PNG", ...], "refuse": [formats whose write fails], "preferred": format,
//   "jam": true (the feeder reports a jam when a transfer ends), "bottomUp": true (rows bottom first),
//   "band": bytes per data band (default: the transfer's buffer size),
//   "sheetLength": true (the feeder delivers a sheet shorter than the scan area at its own length)}
// props: {"<property id>": value | {"value": v, "list": [...] | "range": [min, nom, max, step] | "flag": [bits]}},
// a number is a VT_I4, a text a VT_BSTR.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/wia/Wia.h"

namespace zu::wia {

struct Property {
  enum class Type { Long, Text, Guid };
  Type type = Type::Long;
  LONG value = 0;
  std::u16string text;
  GUID guid{};
  ULONG flags = WIA_PROP_RW | WIA_PROP_NONE;
  std::vector<LONG> valid;  // list: the values; range: min, nom, max, step; flag: the valid bits (one entry)
};

using PropertyMap = std::map<PROPID, Property>;

struct DeviceFixture {
  std::string folder;  // the device's folder, also its id
  std::u16string name, description, vendor;
  LONG stiType = StiDeviceTypeScanner;
  LONG stiSubtype = 0;
  HRESULT createResult = S_OK;
  PropertyMap root, item;
  std::vector<GUID> formats;
  std::vector<GUID> refused;
  bool jam = false;
  bool bottomUp = false;
  bool sheetLength = false;
  ULONG band = 0;
  std::vector<std::string> pages;  // paths, in name order
};

// The fixtures below $ZU_ROOT/wia/devices, in name order; a folder whose device.json can't be read is skipped.
std::vector<DeviceFixture> LoadDevices();
std::optional<DeviceFixture> LoadDevice(const std::string& folder, std::string* error);

// Format names of device.json and the log.
std::string FormatName(const GUID& format);

// One page as the scanner delivers it for the current item properties.
struct ScanArea {
  LONG x = 0, y = 0, width = -1, height = -1;  // pixels; -1: the whole image
  LONG dataType = WIA_DATA_COLOR;
  LONG resolution = 300;
  bool bottomUp = false;
  bool sheetLength = false;  // rows end with the sheet when it is shorter than the area
};
// The memory bitmap (BITMAPINFOHEADER, colour table, rows) or, with fileHeader, a BMP file. A .bmp page is
// sent as it is stored. Empty with an error text when the page can't be read.
std::vector<uint8_t> RenderPage(const std::string& path, const ScanArea& area, bool fileHeader, std::string* error);

}  // namespace zu::wia
