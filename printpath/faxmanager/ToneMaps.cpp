/*
 * Expands nine short curve descriptions into 256-entry tables on first use and hands out pointers
 * into them. An entry comes from the identity range or from the line between two curve points, and
 * the pinned levels are written over the result last. A contrast is first turned into an index by
 * MapDeviceContrastToMap, and ToneMap turns the index into a table; both fall back to the
 * identity.
 */
#include "printpath/faxmanager/ToneMaps.h"

#include <cmath>
#include <iterator>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

struct Point {
  int x, y;
};

// Each curve: the points it passes through, the levels that are pinned because the device was tuned on them,
// and the input range over which the curve is the identity (first > last: none).
struct Curve {
  // Only the first nPoints are used. Their x must rise strictly from 0 to 255, since OnLine
  // divides by the distance between neighbours.
  Point points[10];
  int nPoints;
  int identityFirst, identityLast;
};

constexpr int kPinnedInputs[] = {5, 32, 64, 96, 128, 160, 192, 224, 255};
// One row per table; column i is the output for input kPinnedInputs[i], so both arrays must keep
// the same order.
constexpr BYTE kPinned[kToneMapCount][std::size(kPinnedInputs)] = {
    {80, 98, 119, 141, 173, 214, 255, 255, 255}, {50, 69, 92, 115, 151, 197, 243, 255, 255},
    {5, 32, 64, 96, 132, 180, 228, 255, 255},    {5, 32, 64, 96, 128, 160, 207, 254, 255},
    {5, 32, 64, 96, 128, 160, 192, 224, 255},    {2, 10, 28, 58, 101, 153, 192, 224, 255},
    {2, 10, 18, 36, 74, 129, 187, 224, 255},     {2, 10, 19, 34, 63, 106, 157, 210, 248},
    {2, 10, 19, 32, 53, 87, 133, 190, 238},
};

constexpr Curve kCurves[kToneMapCount] = {
    {{{0, 0}, {5, 80}, {111, 151}, {192, 255}, {255, 255}}, 5, 1, 0},
    {{{0, 0}, {5, 50}, {111, 126}, {200, 255}, {255, 255}}, 5, 1, 0},
    {{{0, 0}, {123, 124}, {210, 255}, {255, 255}}, 4, 0, 120},
    {{{0, 0}, {163, 164}, {225, 255}, {255, 255}}, 4, 0, 161},
    {{{0, 0}, {255, 255}}, 2, 0, 255},
    {{{0, 0}, {39, 13}, {64, 28}, {88, 49}, {108, 72}, {132, 107}, {171, 171}, {255, 255}}, 8, 170, 255},
    {{{0, 0}, {65, 19}, {83, 27}, {99, 39}, {116, 57}, {140, 93}, {195, 192}, {202, 202}, {255, 255}}, 9, 200, 255},
    {{{0, 0}, {73, 22}, {99, 36}, {122, 56}, {148, 88}, {177, 132}, {222, 207}, {244, 237}, {255, 248}}, 9, 1, 0},
    {{{0, 0}, {82, 25}, {109, 39}, {132, 57}, {153, 78}, {176, 108}, {199, 145}, {236, 211}, {254, 237}, {255, 238}},
     10, 1, 0},
};

// Takes the first segment whose right end reaches x and rounds to the nearest level. Table 0 at x
// = 50 lies between (5, 80) and (111, 151): 80 + 71 * 45 / 106 = 110.1, giving 110.
int OnLine(const Curve& curve, int x) {
  for (int i = 1; i < curve.nPoints; ++i) {
    const Point a = curve.points[i - 1], b = curve.points[i];
    if (x <= b.x) return static_cast<int>(std::floor(a.y + double(b.y - a.y) * (x - a.x) / (b.x - a.x) + 0.5));
  }
  return curve.points[curve.nPoints - 1].y;
}

struct Tables {
  BYTE ab[kToneMapCount][256];
  Tables() {
    for (DWORD t = 0; t < kToneMapCount; ++t) {
      const Curve& curve = kCurves[t];
      for (int x = 0; x < 256; ++x) {
        const bool identity = x >= curve.identityFirst && x <= curve.identityLast;
        ab[t][x] = static_cast<BYTE>(identity ? x : OnLine(curve, x));
      }
      // Must come after the loop above, because the pins can differ from the line: table 0 at 64
      // computes to 120 but is pinned to 119.
      for (size_t i = 0; i < std::size(kPinnedInputs); ++i) ab[t][kPinnedInputs[i]] = kPinned[t][i];
    }
  }
};

}  // namespace

const BYTE* ToneMap(DWORD nIndex) {
  // Built once, on the first call; the returned pointer stays valid until the program ends.
  static const Tables s_tables;
  return s_tables.ab[nIndex < kToneMapCount ? nIndex : kIdentityToneMap];
}

HRESULT MapDeviceContrastToMap(LONG lDeviceContrast, DWORD* pnIndex) {
  // Holds for 50, which no band below covers, and for values outside 0 to 100.
  DWORD nIndex = kIdentityToneMap;
  if (lDeviceContrast >= 0 && lDeviceContrast <= 11) nIndex = 0;
  else if (lDeviceContrast >= 12 && lDeviceContrast <= 23) nIndex = 1;
  else if (lDeviceContrast >= 24 && lDeviceContrast <= 35) nIndex = 2;
  else if (lDeviceContrast >= 36 && lDeviceContrast <= 49) nIndex = 3;
  else if (lDeviceContrast >= 51 && lDeviceContrast <= 62) nIndex = 5;
  else if (lDeviceContrast >= 63 && lDeviceContrast <= 76) nIndex = 6;
  else if (lDeviceContrast >= 77 && lDeviceContrast <= 88) nIndex = 7;
  else if (lDeviceContrast >= 89 && lDeviceContrast <= 100) nIndex = 8;
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"MapDeviceContrastToMap: lDeviceContrast = %d, tonemap index = %d",
                lDeviceContrast, nIndex);
  if (pnIndex != nullptr) *pnIndex = nIndex;
  return S_OK;
}

}  // namespace ZuFax
