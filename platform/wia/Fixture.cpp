/*
 * Loads fixture scanners from their device.json and turns a stored page into the bytes that a scan
 * delivers. LoadDevice converts the JSON with the Read helpers, fills the gaps with
 * AddStandardProperties and collects the page paths; LoadDevices does this for each device folder
 * and keeps those that load. RenderPage works later and on its own, from one of those paths and a
 * scan area. Nothing is cached between calls, so files are read anew each time. Failures are
 * reported as a text through `error`, which must not be null.
 */
#include "platform/wia/Fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/base/Json.h"

namespace zu::wia {
namespace {

namespace fs = std::filesystem;

struct NamedFormat {
  const char* name;
  GUID guid;
};
// Read in both directions: FormatFromName for device.json, FormatName for the log. Names match
// exactly, case included.
constexpr NamedFormat kFormats[] = {{"MEMORYBMP", WiaImgFmt_MEMORYBMP}, {"BMP", WiaImgFmt_BMP},
                                    {"JPEG", WiaImgFmt_JPEG},           {"PNG", WiaImgFmt_PNG},
                                    {"TIFF", WiaImgFmt_TIFF}};

std::optional<GUID> FormatFromName(const std::string& name) {
  for (const auto& f : kFormats) {
    if (name == f.name) return f.guid;
  }
  return std::nullopt;
}

std::u16string Wide(const std::string& s) { return zu::ToUtf16(s); }

// Takes a bare number or text, or an object with "value" and a constraint. {"value": 300, "range":
// [75, 300, 1200, 1]} gives a Long of 300 whose flags hold WIA_PROP_RANGE and whose `valid` holds
// the four numbers. `p` must come in with its default flags, as bits are only added to them here,
// apart from WIA_PROP_NONE.
bool ReadProperty(const JsonValue& v, Property& p, std::string* error) {
  const JsonValue* value = &v;
  if (v.kind == JsonValue::Kind::Object) {
    value = v.Find("value");
    if (!value) return *error = "property without value", false;
    for (const char* kind : {"list", "range", "flag"}) {
      const JsonValue* valid = v.Find(kind);
      if (!valid) continue;
      if (valid->kind != JsonValue::Kind::Array) return *error = std::string(kind) + " is no array", false;
      p.flags |= std::string(kind) == "list" ? WIA_PROP_LIST : std::string(kind) == "range" ? WIA_PROP_RANGE
                                                                                             : WIA_PROP_FLAG;
      // The default flags say that values are unconstrained, which no longer holds once a
      // constraint is found.
      p.flags &= ~WIA_PROP_NONE;
      for (const auto& e : valid->items) p.valid.push_back(static_cast<LONG>(e.number));
      // Range checks later index `valid` by WIA_RANGE_MIN and WIA_RANGE_MAX without looking at its
      // size, so the four entries are enforced here.
      if (std::string(kind) == "range" && p.valid.size() != 4) return *error = "range needs 4 values", false;
      if (std::string(kind) == "flag") {
        // The bits are folded into one mask: [1, 2, 4] becomes {7}. An empty array becomes {0}, so
        // valid[0] exists for every flag property.
        LONG bits = 0;
        for (LONG b : p.valid) bits |= b;
        p.valid = {bits};
      }
    }
  }
  // The JSON kind decides the type. A Guid property can't be written in device.json; those come
  // from AddStandardProperties.
  if (value->kind == JsonValue::Kind::Number) {
    p.type = Property::Type::Long;
    p.value = static_cast<LONG>(value->number);
  } else if (value->kind == JsonValue::Kind::String) {
    p.type = Property::Type::Text;
    p.text = Wide(value->text);
  } else {
    return *error = "property value is no number or text", false;
  }
  return true;
}

// An absent list is fine and leaves `out` as it is.
bool ReadProperties(const JsonValue* list, PropertyMap& out, std::string* error) {
  if (!list) return true;
  if (list->kind != JsonValue::Kind::Object) return *error = "properties are no object", false;
  for (const auto& [key, v] : list->members) {
    char* end = nullptr;
    unsigned long id = std::strtoul(key.c_str(), &end, 10);
    // strtoul stops at the first character that is no digit, so a key like "12x" leaves *end set
    // and is refused.
    if (key.empty() || *end) return *error = "property id '" + key + "' is no number", false;
    Property p;
    // The key is appended to the text from ReadProperty, as in "range needs 4 values (6147)".
    if (!ReadProperty(v, p, error)) return *error += " (" + key + ")", false;
    out[static_cast<PROPID>(id)] = std::move(p);
  }
  return true;
}

// One unknown name fails the whole list; an absent list succeeds and adds nothing.
bool ReadFormats(const JsonValue* list, std::vector<GUID>& out, std::string* error) {
  if (!list) return true;
  for (const auto& e : list->items) {
    auto guid = FormatFromName(e.text);
    if (!guid) return *error = "unknown format '" + e.text + "'", false;
    out.push_back(*guid);
  }
  return true;
}

Property GuidProperty(const GUID& g) {
  Property p;
  p.type = Property::Type::Guid;
  p.guid = g;
  return p;
}

Property LongProperty(LONG v) {
  Property p;
  p.value = v;
  return p;
}

// What every scan item has, whatever the fixture lists.
void AddStandardProperties(DeviceFixture& d, const std::string& preferred) {
  // Must come before front() below, which needs at least one format.
  if (d.formats.empty()) d.formats = {WiaImgFmt_MEMORYBMP, WiaImgFmt_BMP};
  GUID pref = d.formats.front();
  // An empty or unknown preferred name falls back to the first format without an error.
  if (auto g = FormatFromName(preferred)) pref = *g;
  // emplace leaves an existing entry alone, so whatever device.json lists wins over these
  // defaults.
  d.item.emplace(WIA_IPA_PREFERRED_FORMAT, GuidProperty(pref));
  d.item.emplace(WIA_IPA_FORMAT, GuidProperty(pref));
  // Transfer refuses to run until the client has changed this to TYMED_CALLBACK.
  d.item.emplace(WIA_IPA_TYMED, LongProperty(0));
  for (PROPID id : {WIA_IPS_XRES, WIA_IPS_YRES}) d.item.emplace(id, LongProperty(300));
  for (PROPID id : {WIA_IPS_XPOS, WIA_IPS_YPOS}) d.item.emplace(id, LongProperty(0));
  // An extent that isn't positive makes RenderPage take the page's own size.
  for (PROPID id : {WIA_IPS_XEXTENT, WIA_IPS_YEXTENT}) d.item.emplace(id, LongProperty(-1));
  d.item.emplace(WIA_IPA_DATATYPE, LongProperty(WIA_DATA_COLOR));
  d.root.emplace(WIA_DPS_DOCUMENT_HANDLING_SELECT, LongProperty(FLATBED));
  d.root.emplace(WIA_DPS_PAGES, LongProperty(1));
}

}  // namespace

std::string FormatName(const GUID& format) {
  for (const auto& f : kFormats) {
    if (format == f.guid) return f.name;
  }
  return "other";
}

std::optional<DeviceFixture> LoadDevice(const std::string& folder, std::string* error) {
  // A directory opens as a stream whose first read throws: only a regular file is read.
  std::error_code ecJson;
  if (fs::is_directory(fs::path(folder) / "device.json", ecJson)) return *error = "device.json is a directory", std::nullopt;
  std::ifstream in(fs::path(folder) / "device.json", std::ios::binary);
  if (!in) return *error = "no device.json", std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto json = ParseJson(text.str(), error);
  if (!json || json->kind != JsonValue::Kind::Object) {
    // The parser's own text is kept when it gave one; this one covers valid JSON of another kind.
    if (error->empty()) *error = "device.json is no object";
    return std::nullopt;
  }
  DeviceFixture d;
  d.folder = fs::path(folder).filename().string();
  // A value of another kind reads as empty, so "name": 5 falls back to the folder's name.
  auto str = [&](const char* key) {
    const JsonValue* v = json->Find(key);
    return v && v->kind == JsonValue::Kind::String ? v->text : std::string();
  };
  auto flag = [&](const char* key) {
    const JsonValue* v = json->Find(key);
    return v && v->kind == JsonValue::Kind::Bool && v->boolean;
  };
  d.name = Wide(str("name").empty() ? d.folder : str("name"));
  d.description = Wide(str("description"));
  d.vendor = Wide(str("vendor"));
  if (const JsonValue* v = json->Find("type")) d.stiType = static_cast<LONG>(v->number);
  if (const JsonValue* v = json->Find("subtype")) d.stiSubtype = static_cast<LONG>(v->number);
  // Negative numbers become 0 before the conversion to unsigned. 0 stands for the transfer's
  // buffer size.
  if (const JsonValue* v = json->Find("band")) d.band = static_cast<ULONG>(std::max(0.0, v->number));
  std::string create = str("create");
  if (create == "busy") d.createResult = WIA_ERROR_BUSY;
  else if (create == "offline") d.createResult = WIA_ERROR_OFFLINE;
  else if (create == "unreachable") d.createResult = WIA_ERROR_DEVICE_COMMUNICATION;
  else if (create == "jammed") d.createResult = WIA_ERROR_PAPER_JAM;
  else if (!create.empty()) return *error = "unknown create '" + create + "'", std::nullopt;
  d.jam = flag("jam");
  d.bottomUp = flag("bottomUp");
  d.sheetLength = flag("sheetLength");
  // The chain stops at the first failure, so `error` holds that failure's text.
  if (!ReadProperties(json->Find("root"), d.root, error) || !ReadProperties(json->Find("item"), d.item, error) ||
      !ReadFormats(json->Find("formats"), d.formats, error) || !ReadFormats(json->Find("refuse"), d.refused, error))
    return std::nullopt;
  // Runs after the lists are read, since it only fills what they left out.
  AddStandardProperties(d, str("preferred"));
  std::error_code ec;
  // With an error code, a folder that can't be opened gives an empty walk instead of an exception.
  // The device then has no pages, and a transfer from it reports an empty feeder.
  for (const auto& e : fs::directory_iterator(fs::path(folder) / "pages", ec)) {
    if (e.is_regular_file()) d.pages.push_back(e.path().string());
  }
  // A directory walk has no fixed order. The sort compares text, so "page10" comes before "page2".
  std::sort(d.pages.begin(), d.pages.end());
  return d;
}

std::vector<DeviceFixture> LoadDevices() {
  std::vector<DeviceFixture> out;
  std::error_code ec;
  std::vector<std::string> folders;
  for (const auto& e : fs::directory_iterator(fs::path(zu::RootDir()) / "wia" / "devices", ec)) {
    if (e.is_directory()) folders.push_back(e.path().string());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& f : folders) {
    // The text is dropped: one broken fixture must not hide the others.
    std::string error;
    if (auto d = LoadDevice(f, &error)) out.push_back(std::move(*d));
  }
  return out;
}

namespace {

// A page in memory: grey (1 sample) or RGB (3 samples), 8 bits a sample.
struct Image {
  LONG width = 0, height = 0;
  int samples = 3;
  std::vector<uint8_t> pixels;
};

// Skips white space and "#" comments, then collects characters up to the next white space, "#" or
// the end. The character that ends the token stays unread, which ReadPnm needs to find the exact
// start of the samples.
bool ReadToken(std::istream& in, std::string& out) {
  out.clear();
  int c;
  while ((c = in.get()) != EOF) {
    if (c == '#') {
      while ((c = in.get()) != EOF && c != '\n') {
      }
      continue;
    }
    if (!std::isspace(c)) break;
  }
  if (c == EOF) return false;
  // Each further character is peeked at first and taken only by the last term of the condition,
  // after the other tests have passed.
  do out += static_cast<char>(c);
  while ((c = in.peek()) != EOF && !std::isspace(c) && c != '#' && (in.get(), true));
  return true;
}

constexpr LONG kMaxSide = 100000;
constexpr size_t kMaxBytes = size_t(1) << 30;  // a page larger than this is no page of a fixture

// Reads binary PBM, PGM or PPM into one byte per sample. P4 has no maximum in its header, so `max`
// keeps its "1" there.
bool ReadPnm(const std::string& path, Image& img, std::string* error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return *error = path + " is no file", false;
  std::ifstream in(path, std::ios::binary);
  std::string magic, w, h, max = "1";
  if (!in || !ReadToken(in, magic) || !ReadToken(in, w) || !ReadToken(in, h))
    return *error = "no PNM header", false;
  bool bits = magic == "P4";
  if (!bits && magic != "P5" && magic != "P6") return *error = "not a binary PNM", false;
  if (!bits && !ReadToken(in, max)) return *error = "no PNM maximum", false;
  img.width = std::atol(w.c_str());
  img.height = std::atol(h.c_str());
  // atol gives 0 for text that is no number, so such a size fails here too. Maxima are compared as
  // text: only "255" passes for P5 and P6.
  if (img.width <= 0 || img.height <= 0 || img.width > kMaxSide || img.height > kMaxSide || max != (bits ? "1" : "255"))
    return *error = "unsupported PNM size or depth", false;
  in.get();  // the one white-space character before the samples
  img.samples = magic == "P6" ? 3 : 1;
  size_t count = static_cast<size_t>(img.width) * img.height * img.samples;
  if (count > kMaxBytes) return *error = "PNM too large", false;
  img.pixels.resize(count);
  if (bits) {
    // PBM rows are padded to whole bytes: 10 pixels take 2.
    size_t stride = (static_cast<size_t>(img.width) + 7) / 8;
    std::vector<uint8_t> row(stride);
    for (LONG y = 0; y < img.height; ++y) {
      if (!in.read(reinterpret_cast<char*>(row.data()), stride)) return *error = "short PBM", false;
      // The highest bit is the leftmost pixel, and a set bit is black. For x = 9 this reads bit 6
      // of row[1].
      for (LONG x = 0; x < img.width; ++x)
        img.pixels[static_cast<size_t>(y) * img.width + x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  } else if (!in.read(reinterpret_cast<char*>(img.pixels.data()), static_cast<std::streamsize>(count))) {
    return *error = "short PNM", false;
  }
  return true;
}

// The weights add up to 1000 and the 500 rounds, so white stays 255 and pure red gives (76245 +
// 500) / 1000 = 76.
uint8_t Grey(const uint8_t* p, int samples) {
  return samples == 1 ? p[0] : static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
}

}  // namespace

std::vector<uint8_t> RenderPage(const std::string& path, const ScanArea& area, bool fileHeader, std::string* error) {
  if (fs::path(path).extension() == ".bmp") {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return *error = path + " is no file", std::vector<uint8_t>{};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stored BMP goes out unchanged and the scan area is not applied, so it can't serve a memory
    // bitmap, which has no file header.
    if (!fileHeader || bytes.size() < 54) return *error = "a BMP page is sent only as a BMP file", std::vector<uint8_t>{};
    return bytes;
  }
  Image img;
  if (!ReadPnm(path, img, error)) return {};
  LONG width = area.width > 0 ? std::min(area.width, kMaxSide) : img.width;
  LONG height = area.height > 0 ? std::min(area.height, kMaxSide) : img.height;
  // A feeder that senses the sheet's trailing edge stops there.
  if (area.sheetLength) height = std::max<LONG>(1, std::min<LONG>(height, img.height - area.y));
  WORD bits = area.dataType == WIA_DATA_THRESHOLD ? 1 : area.dataType == WIA_DATA_GRAYSCALE ? 8 : 24;
  DWORD colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  // Rows are padded to 4 bytes. For a width of 10, 24 bits give (240 + 31) / 32 = 8 units or 32
  // bytes, and 1 bit gives 4 bytes.
  size_t stride = ((static_cast<size_t>(bits) * width + 31) / 32) * 4;
  size_t headerRoom = fileHeader ? sizeof(BITMAPFILEHEADER) : 0;
  size_t offBits = headerRoom + sizeof(BITMAPINFOHEADER) + 4 * colours;
  // Checked before the buffer is allocated.
  if (stride * height > kMaxBytes) return *error = "scan area too large", std::vector<uint8_t>{};
  // Starts as zeros. The 1-bit rows depend on it, as they only set bits, and padding and reserved
  // palette bytes are never written.
  std::vector<uint8_t> out(offBits + stride * height);

  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = width;
  // In a bitmap header a negative height means that the top row comes first.
  bi.biHeight = area.bottomUp ? height : -height;
  bi.biPlanes = 1;
  bi.biBitCount = bits;
  bi.biSizeImage = static_cast<DWORD>(stride * height);
  // Dots per inch to dots per metre, rounded: 300 gives 11811.
  bi.biXPelsPerMeter = bi.biYPelsPerMeter = static_cast<LONG>(area.resolution * 39.3701 + 0.5);
  bi.biClrUsed = colours;
  if (fileHeader) {
    BITMAPFILEHEADER bf{};
    bf.bfType = 0x4D42;
    bf.bfSize = static_cast<DWORD>(out.size());
    bf.bfOffBits = static_cast<DWORD>(offBits);
    std::memcpy(out.data(), &bf, sizeof bf);
  }
  std::memcpy(out.data() + headerRoom, &bi, sizeof bi);
  uint8_t* palette = out.data() + headerRoom + sizeof bi;
  for (DWORD i = 0; i < colours; ++i) {
    // Two colours give black and white, 256 give a grey ramp.
    uint8_t v = static_cast<uint8_t>(colours == 2 ? i * 255 : i);
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = v;
  }
  for (LONG y = 0; y < height; ++y) {
    uint8_t* row = out.data() + offBits + stride * (area.bottomUp ? height - 1 - y : y);
    LONG sy = area.y + y;
    for (LONG x = 0; x < width; ++x) {
      LONG sx = area.x + x;
      static const uint8_t white[3] = {255, 255, 255};
      // Parts of the area outside the page are delivered as white.
      const uint8_t* p = white;
      int samples = 3;
      if (sx >= 0 && sy >= 0 && sx < img.width && sy < img.height) {
        p = &img.pixels[(static_cast<size_t>(sy) * img.width + sx) * img.samples];
        samples = img.samples;
      }
      if (bits == 24) {
        // Bitmap rows hold blue, green, red, while PPM holds red first. A grey sample is repeated
        // three times.
        row[3 * x] = samples == 3 ? p[2] : p[0];
        row[3 * x + 1] = samples == 3 ? p[1] : p[0];
        row[3 * x + 2] = p[0];
      } else if (bits == 8) {
        row[x] = Grey(p, samples);
      } else if (Grey(p, samples) >= 128) {
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return out;
}

}  // namespace zu::wia
