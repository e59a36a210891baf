#include "printpath/imagepipeline/ColorTables.h"

#include <cmath>

namespace ZuImagePipeline {

// Each row sums to 65536, so that R = G = B gives X = Y = Z and every neutral, white above all, gets a and b exactly
// neutral; rows summing to 65811, 63879 and 66046 tinted white to a* +4, b* -1.
const INT kRgbToXyz[3][3] = {{31695, 23136, 10705}, {14833, 47127, 3576}, {407, 3980, 61149}};
const INT kXyzToRgb[3][3] = {{196558, -106018, -26473}, {-61383, 125598, 1808}, {4514, -15012, 75832}};

namespace {

int RoundF(float v) { return static_cast<int>(v + 0.5f); }
int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Chrominance of a difference, with a dead zone that makes near-neutral colours exactly neutral.
BYTE ChromaFromDiff(int d, double scale) {
  int c = static_cast<int>(std::floor(d / scale + 0.5));
  if (c >= -4 && c <= 4) c = 0;
  return static_cast<BYTE>(Clamp255(128 + c));
}

ColorTables Build() {
  ColorTables t;
  for (int i = 0; i < 256; ++i) {
    const float u = static_cast<float>(i) / 255.0f;
    const float L = u > 0.008856f ? 116.0f * std::pow(u, 1.0f / 3.0f) - 16.0f : 903.3f * u;
    float code = L * 2.55f;
    code = code < 0.0f ? 0.0f : (code > 255.0f ? 255.0f : code);
    t.abLCode[i] = static_cast<BYTE>(RoundF(code));

    if (i <= 7) {
      t.abInverseL[i] = static_cast<BYTE>(RoundF(static_cast<float>(i) * 0.1107052f));
    } else {
      const float f = (100.0f * u + 16.0f) / 116.0f;
      t.abInverseL[i] = static_cast<BYTE>(Clamp255(RoundF(255.0f * f * f * f)));
    }

    const float f = u > 0.008856f ? std::pow(u, 1.0f / 3.0f) : 7.7867f * u + 0.13793103f;
    t.aiF[i] = RoundF(f * 255.0f * 16.0f);
    t.abCube[i] = static_cast<BYTE>(255.0f * u * u * u);

    t.aiYFromR[i] = static_cast<INT>(i * 0.3031589673913043 * 16);
    t.aiYFromG[i] = static_cast<INT>(i * 0.5905694169960474 * 16);
    t.aiYFromB[i] = static_cast<INT>(i * 0.11417675395256917 * 16);
    t.aiRFromCr[i] = static_cast<INT>(std::floor((i - 128) * 1.39946 + 0.5));
    t.aiBFromCb[i] = static_cast<INT>(std::floor((i - 128) * 1.77243 + 0.5));
    t.aiGFromCb[i] = static_cast<INT>((i - 128) * -0.344228 * 16);
    t.aiGFromCr[i] = static_cast<INT>((i - 128) * -0.717202 * 16);
  }
  for (int d = -255; d <= 255; ++d) {
    t.abCbFromDiff[d + 255] = ChromaFromDiff(d, 1.77243);
    t.abCrFromDiff[d + 255] = ChromaFromDiff(d, 1.39946);
  }
  return t;
}

}  // namespace

const ColorTables& GetColorTables() {
  static const ColorTables tables = Build();  // thread-safe initialisation of a local static
  return tables;
}

}  // namespace ZuImagePipeline
