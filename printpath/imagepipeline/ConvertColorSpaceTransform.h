#pragma once
#include <cstdint>
#include <vector>
// Converts 24-bit pixels between RGB, YCbCr, the 8-bit CIELAB encoding of colour fax, and HSL; shallower rows are
// copied.
#include "printpath/imagepipeline/RowTransform.h"

namespace ZuImagePipeline {

struct ColorTables;

class CConvertColorSpaceTransform : public CRowTransform {
 public:
  enum Mode : DWORD {
    kYCbCrToLab = 0,
    kLabToYCbCr = 1,
    kYCbCrToRgb = 2,
    kRgbToYCbCr = 3,
    kHslToRgb = 4,
    kRgbToHsl = 5,
    kSwapRedBlue = 100,
  };

  CConvertColorSpaceTransform();

  // Slot 0: the mode; slot 1: gamma in 16.16 (0 means 2.2). Rebuilds the gamma table.
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;

  // One pixel of three bytes; false for a mode outside the table.
  bool ConvertPixel(const BYTE* in, BYTE* out) const;
  const BYTE* GammaTable() const { return m_abGamma; }

 protected:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare(ImageInfo* pOutput) override;
  bool ConvertRow(const BYTE* pbIn, BYTE* pbOut) override;

 private:
  void BuildGamma(DWORD dwGamma);
  void YCbCrToLab(const ColorTables& t, const BYTE* in, BYTE* out) const;
  void LabToYCbCr(const ColorTables& t, const BYTE* in, BYTE* out) const;

  DWORD m_dwMode = kYCbCrToRgb;
  BYTE m_abGamma[256];
  // Results of the CIELAB conversion by colour, direct-mapped: (colour << 32) | result, all ones when empty.
  std::vector<uint64_t> m_labCache;
};

// YCbCr → RGB of one interleaved row, as kYCbCrToRgb converts it (in place too).
void ConvertYCbCrRowToRgb(const BYTE* pbIn, BYTE* pbOut, DWORD dwWidth);
// The same from planes: Y per pixel, Cb and Cr at half the horizontal resolution (pixel x takes sample x / 2), as a
// JPEG decoder holds 4:2:0 and 4:2:2 rows; the bytes kYCbCrToRgb gives for the interleaved row.
void ConvertYCbCrHalfChromaRowToRgb(const BYTE* pbY, const BYTE* pbCb, const BYTE* pbCr, DWORD dwWidth, BYTE* pbOut);
// The same without vector instructions: the reference the vector form must match.
void ConvertYCbCrHalfChromaRowToRgbScalar(const BYTE* pbY, const BYTE* pbCb, const BYTE* pbCr, DWORD dwWidth,
                                          BYTE* pbOut);

}  // namespace ZuImagePipeline
