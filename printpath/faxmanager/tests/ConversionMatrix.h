#pragma once
// The conversion matrix of the page tests: every pipe type at every resolution value on letter, A4 and legal
// pages, the inkjet pipes on the inkjet line, the laser pipes on the SOAP laser line and on the Beamstead group.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Utf.h"
#include "printpath/faxmanager/PageStages.h"

namespace ZuFaxTest {

using ZuFax::kMediaA4;
using ZuFax::kMediaLegal;
using ZuFax::kMediaLetter;
using ZuFax::kPipeLaserBW;
using ZuFax::kPipeLaserGray;
using ZuFax::kPipeQdBW;
using ZuFax::kPipeQdColor;
using ZuFax::kPipeQdGray;

enum class Line { kInkjet, kSoapLaser, kBeamstead };

inline const char* LineName(Line line) {
  switch (line) {
    case Line::kInkjet: return "Inkjet";
    case Line::kSoapLaser: return "SoapLaser";
    case Line::kBeamstead: return "Beamstead";
  }
  return "?";
}

struct MatrixCase {
  const char16_t* pipe;
  DWORD resolution;
  DWORD media;
  Line line;
};

inline std::string CaseName(const MatrixCase& c) {
  std::string pipe = zu::ToUtf8(c.pipe).substr(1);
  const char* media = c.media == kMediaLetter ? "Letter" : c.media == kMediaA4 ? "A4" : "Legal";
  return std::string(LineName(c.line)) + "_" + pipe + "_R" + std::to_string(c.resolution) + "_" + media;
}

inline std::string ParamName(const ::testing::TestParamInfo<MatrixCase>& info) { return CaseName(info.param); }

inline void PrintTo(const MatrixCase& c, std::ostream* os) { *os << CaseName(c); }

inline std::vector<MatrixCase> Matrix() {
  std::vector<MatrixCase> cases;
  for (DWORD resolution = 1; resolution <= 4; ++resolution) {
    for (DWORD media : {kMediaLetter, kMediaA4, kMediaLegal}) {
      for (const char16_t* pipe : {kPipeQdBW, kPipeQdGray, kPipeQdColor})
        cases.push_back({pipe, resolution, media, Line::kInkjet});
      for (const char16_t* pipe : {kPipeLaserBW, kPipeLaserGray}) {
        cases.push_back({pipe, resolution, media, Line::kSoapLaser});
        cases.push_back({pipe, resolution, media, Line::kBeamstead});
      }
    }
  }
  return cases;
}

// The captured page: 200 dpi at resolution values 1 and 2, 300 dpi at 3 and 4.
inline std::pair<int32_t, int32_t> CapturedSize(DWORD resolution, DWORD media) {
  const bool high = resolution >= 3;
  switch (media) {
    case kMediaA4: return high ? std::make_pair(2480, 3508) : std::make_pair(1654, 2339);
    case kMediaLegal: return high ? std::make_pair(2550, 4200) : std::make_pair(1700, 2800);
    default: return high ? std::make_pair(2550, 3300) : std::make_pair(1700, 2200);
  }
}

}  // namespace ZuFaxTest
