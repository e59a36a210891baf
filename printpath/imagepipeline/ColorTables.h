#pragma once
// The read-only conversion tables of the colour-space transform, built once per process on first use.
#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

struct ColorTables {
  BYTE abLCode[256];     // L* code of a tristimulus Y
  BYTE abInverseL[256];  // tristimulus Y of an L* code
  INT aiF[256];          // the CIELAB f() in 12.4 over 0..255
  BYTE abCube[256];      // 255 t³
  INT aiYFromR[256], aiYFromG[256], aiYFromB[256];  // 12.4
  INT aiRFromCr[256], aiBFromCb[256];
  INT aiGFromCb[256], aiGFromCr[256];  // 12.4
  BYTE abCbFromDiff[511];              // indexed by (B − Y) + 255
  BYTE abCrFromDiff[511];              // indexed by (R − Y) + 255
};

const ColorTables& GetColorTables();

// RGB to tristimulus and back: 16.16 coefficients.
extern const INT kRgbToXyz[3][3];
extern const INT kXyzToRgb[3][3];

}  // namespace ZuImagePipeline
