/*
 * Holds the table of stages a chain can be built from and turns option text into the 64-bit values
 * that go into a stage's parameter slots. A caller looks up an entry by name, creates the stage,
 * stores the defaults and then the parsed options over them. Resolutions take another path: they
 * have no slot and go through ParseResolution. Some slot values are addresses of 256-byte tone
 * tables, so those tables live in static storage and outlast the stages that point to them.
 */
#include "tools/zu-pipe/TransformTable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/BitmapEncodeTransform.h"
#include "printpath/imagepipeline/ChangeBitsPerPixelTransform.h"
#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"
#include "printpath/imagepipeline/FaxEncodeTransform.h"
#include "printpath/imagepipeline/Gray2BilevelTransform.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"
#include "printpath/imagepipeline/JPEGEncodeTransform.h"
#include "printpath/imagepipeline/PCXDecodeTransform.h"
#include "printpath/imagepipeline/PCXEncodeTransform.h"
#include "printpath/imagepipeline/PortableBitmapEncodeTransform.h"
#include "printpath/imagepipeline/ScaleTransform.h"
#include "printpath/imagepipeline/TonemapTransform.h"
#include "printpath/imagepipeline/YExtractTransform.h"

namespace zupipe {

namespace {

using namespace ZuImagePipeline;

// One instance per stage class gives every table entry a creator of the same plain
// function-pointer type, whatever class it makes.
template <class T>
std::unique_ptr<CTransform> Make() {
  return std::make_unique<T>();
}

// 1.0 in 8.24 fixed point, which is 1 << 24; a factor of 0.5 is 0x800000.
constexpr ULONGLONG kOne824 = 0x1000000;

// The table is static because its address becomes a default slot value and must stay valid after
// the call.
const BYTE* IdentityTone() {
  static BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(i);
  return table;
}

// Each entry gives name, help, creator, options and defaults as slot and value pairs. Two options
// may share a slot: bilevel's method and threshold both write slot 0, so the one given last wins,
// and method=diffusion stores the same 0 as threshold=0. In the jpegencode quality word, 5170 is
// 0x1432: the low byte 0x32 is F 50 and the next byte 0x14 is Flow 20.
std::vector<TransformEntry> BuildTable() {
  return {
      {"bmpdecode", "read a Windows bitmap (first stage)", Make<CBitmapDecodeTransform>, {}, {}},
      {"bmpencode", "write a Windows bitmap (last stage)", Make<CBitmapEncodeTransform>,
       {{"topdown", 0, ValueKind::kInteger, "1: top-down file"}}, {}},
      {"pcxdecode", "read a PCX file (first stage)", Make<CPCXDecodeTransform>, {}, {}},
      {"pcxencode", "write a PCX file of 1 or 4 bits (last stage)", Make<CPCXEncodeTransform>, {}, {}},
      {"pbmencode", "write a binary portable bitmap (last stage)", Make<CPortableBitmapEncodeTransform>, {}, {}},
      {"bpp", "change the bits per pixel", Make<CChangeBitsPerPixelTransform>,
       {{"to", 0, ValueKind::kInteger, "target bits per pixel: 1, 8, 16, 24 or 48"}}, {{0, 8}}},
      {"colorspace", "convert 24-bit colour spaces", Make<CConvertColorSpaceTransform>,
       {{"mode", 0, ValueKind::kChoice, "the conversion",
         {{"ycc2lab", 0}, {"lab2ycc", 1}, {"ycc2rgb", 2}, {"rgb2ycc", 3}, {"hsl2rgb", 4}, {"rgb2hsl", 5},
          {"swap", 100}}},
        {"gamma", 1, ValueKind::kInteger, "gamma in 16.16 (0: 2.2)"}},
       {{0, 3}}},
      {"gray", "8-bit gray from 24-bit colour", Make<CYExtractTransform>,
       {{"mode", 0, ValueKind::kChoice, "the gray value", {{"y", 0}, {"rgb", 1}, {"bgr", 2}}}}, {{0, 1}}},
      {"tonemap", "apply a 256-entry tone curve", Make<CTonemapTransform>,
       {{"table", 0, ValueKind::kTable256, "file of 256 bytes (default: identity)"},
        {"first", 1, ValueKind::kInteger, "1: first channel only"}},
       {{0, reinterpret_cast<UINT_PTR>(IdentityTone())}}},
      {"bilevel", "8-bit gray to 1 bit", Make<CGray2BilevelTransform>,
       {{"method", 0, ValueKind::kChoice, "threshold at 128, or error diffusion",
         {{"threshold", 128}, {"diffusion", 0}}},
        {"threshold", 0, ValueKind::kInteger, "threshold 1 to 255 (0: error diffusion)"}},
       {{0, 128}}},
      {"scale", "change width and height", Make<CScaleTransform>,
       {{"fx", 0, ValueKind::kFactor, "horizontal factor (1.0)"},
        {"fy", 1, ValueKind::kFactor, "vertical factor (1.0)"},
        {"replicate", 2, ValueKind::kInteger, "1: replicate / point-sample"}},
       {{0, kOne824}, {1, kOne824}, {2, 1}}},
      {"faxencode", "code 1-bit rows as a fax page (last stage)", Make<CFaxEncodeTransform>,
       {{"coding", 0, ValueKind::kChoice, "the coding", {{"mh", 0}, {"mr", 1}, {"mmr", 2}}},
        {"minbits", 2, ValueKind::kInteger, "minimum coded line length in bits"}},
       {{0, 0}, {2, 16}}},
      {"jpegencode", "code 8-bit gray or 3-component rows as a baseline JPEG (last stage)",
       Make<CJPEGEncodeTransform>,
       {{"quality", CJPEGEncodeTransform::kSlotQuality, ValueKind::kInteger,
         "quality word: low byte F scales coefficients 10-63, next byte Flow 0-9 (0: F 20; 5170: Flow 20, F 50)"},
        {"marker", CJPEGEncodeTransform::kSlotG3Fax, ValueKind::kChoice,
         "the application marker: JFIF, or the colour-fax G3FAX marker (rows in CIELAB)",
         {{"jfif", 0}, {"g3fax", 1}}},
        {"dpi", kNoSlot, ValueKind::kResolution, "resolution X[xY] written in the marker (default: the input's)"},
        {"sampling", CJPEGEncodeTransform::kSlotSampling, ValueKind::kInteger,
         "sampling word, H and V nibbles (0: 0x10001000 gray, 0x21102110 colour 4:2:0)"},
        {"dnl", CJPEGEncodeTransform::kSlotDnl, ValueKind::kInteger, "1: a DNL marker before EOI"}},
       {}},
      {"jpegdecode", "read a baseline JPEG, JFIF or G3FAX (first stage); rows with the components interleaved",
       Make<CJPEGDecodeTransform>, {}, {}},
  };
}

// Tone tables read from files stay alive for the run of the tool.
std::deque<std::vector<BYTE>>& LoadedTables() {
  // Slots hold addresses of the bytes in these vectors, so tables are only added and not removed.
  // A deque also leaves its existing elements in place when it grows at the end.
  static std::deque<std::vector<BYTE>> tables;
  return tables;
}

bool ParseInteger(const std::string& text, ULONGLONG* pValue) {
  // strtoull would take "-1" and wrap it to a huge value, and would leave end on the terminator
  // for an empty text, which would then pass as 0. Both are refused before the call.
  if (text.empty() || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8. errno is cleared first
  // because strtoull sets it on overflow but does not reset it on success.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  *pValue = v;
  return true;
}

bool ParseFactor(const std::string& text, ULONGLONG* pValue) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Written as !(v > 0.0) so that NaN is refused too; an empty text gives 0 and fails here as
  // well. The upper limit keeps the 8.24 value below 2^31: 127 * 2^24 is 2130706432.
  if (errno != 0 || end == nullptr || *end != '\0' || !(v > 0.0) || v > 127.0) return false;
  *pValue = static_cast<ULONGLONG>(std::llround(v * static_cast<double>(kOne824)));
  return true;
}

bool ParseDpiValue(const std::string& text, LONG* pDpi) {
  // Digits only, so no sign, space or prefix gets through, and at most 5 of them, so strtol cannot
  // overflow. An empty text is refused, which ParseResolution relies on for "200x".
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *pDpi = static_cast<LONG>(std::strtol(text.c_str(), nullptr, 10));
  // 32767 is the largest whole number that a signed 32-bit 16.16 value can hold.
  return *pDpi >= 1 && *pDpi <= 32767;
}

bool LoadTable(const std::string& path, ULONGLONG* pValue, std::string* pError) {
  // One byte more than a table needs, so a longer file shows itself: a file of 300 bytes reads as
  // 257 and is refused, as is one of 10.
  std::vector<BYTE> table(257);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *pError = "cannot open tone table " + path;
    return false;
  }
  const size_t n = std::fread(table.data(), 1, table.size(), f);
  std::fclose(f);
  if (n != 256) {
    *pError = "tone table " + path + " is not 256 bytes";
    return false;
  }
  table.resize(256);
  // The table moves into the lasting list first, and the address is taken from there; the local
  // vector is gone when the function returns.
  LoadedTables().push_back(std::move(table));
  *pValue = reinterpret_cast<UINT_PTR>(LoadedTables().back().data());
  return true;
}

}  // namespace

const std::vector<TransformEntry>& Transforms() {
  // Built once, on the first call. The entries do not move afterwards, so pointers from
  // FindTransform stay valid for the rest of the run.
  static const std::vector<TransformEntry> table = BuildTable();
  return table;
}

const TransformEntry* FindTransform(const std::string& name) {
  for (const TransformEntry& e : Transforms()) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

bool ParseResolution(const std::string& text, LONG* pXResolution, LONG* pYResolution) {
  // Without an "x", find gives npos, substr takes the whole text and Y copies X: "300" means 300
  // by 300. "100x200" gives 100 and 200. "200x" leaves an empty Y part and fails.
  const size_t x = text.find('x');
  LONG dpiX = 0, dpiY = 0;
  // Parsing goes into locals, so the caller's resolutions keep their values unless both parts are
  // good.
  if (!ParseDpiValue(text.substr(0, x), &dpiX)) return false;
  dpiY = dpiX;
  if (x != std::string::npos && !ParseDpiValue(text.substr(x + 1), &dpiY)) return false;
  *pXResolution = dpiX * kOneDpi;
  *pYResolution = dpiY * kOneDpi;
  return true;
}

bool ParseValue(const Option& option, const std::string& text, ULONGLONG* pValue, std::string* pError) {
  switch (option.kind) {
    case ValueKind::kInteger:
      if (ParseInteger(text, pValue)) return true;
      *pError = "not a number: " + text;
      return false;
    case ValueKind::kFactor:
      if (ParseFactor(text, pValue)) return true;
      *pError = "not a factor above 0 and up to 127: " + text;
      return false;
    case ValueKind::kChoice:
      for (const Choice& c : option.choices) {
        if (text == c.word) {
          *pValue = c.value;
          return true;
        }
      }
      *pError = "unknown value: " + text;
      return false;
    case ValueKind::kTable256: return LoadTable(text, pValue, pError);
    // Callers must send this kind to ParseResolution; slot is kNoSlot here, so there is no place
    // for a value.
    case ValueKind::kResolution: *pError = "a resolution has no parameter slot"; return false;
  }
  *pError = "unknown option kind";
  return false;
}

}  // namespace zupipe
