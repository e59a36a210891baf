#pragma once
// The row arithmetic of the stage-1 resize: the GDI+-like bilinear taps of an axis and the 24-bit rows through
// them. The result is that of the float weights in the scaler's order of operations; where every weight of an
// axis is a multiple of 1/128 (the stage ratio 3:2 gives 3/4 and 1/4) that arithmetic is exact, and integer
// weights give the same bytes at a fraction of the cost. The horizontal rows of a periodic tap pattern have an
// SSSE3 form chosen at run time; the portable form stays, and the tests compare the two.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

namespace ZuFax {

struct ResizeTap {
  LONG index;
  float weight;
};

// The taps of every destination position along one axis.
struct ResizeAxis {
  std::vector<size_t> first;  // per position, into taps; one more at the end
  std::vector<ResizeTap> taps;
  bool identity = true;       // every position takes its own source position whole
};

ResizeAxis MakeResizeAxis(LONG srcSize, LONG dstSize);

// The GDI+ rounding (0 at or below 0, 255 at or above 255, else v + 0.5 cut), clamped after the cut so that the row
// loops vectorise: for the sums of a filter (never beyond a few times 255) the result is the same.
inline BYTE ClampToByte(float v) {
  const int i = static_cast<int>(v + 0.5f);
  return static_cast<BYTE>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Weights that are whole multiples of 1/kWeightOne make w0 a + w1 b + 0.5 exact in float for bytes a and b.
constexpr int kWeightShift = 7;
constexpr int kWeightOne = 1 << kWeightShift;
// The integer weight of w, or -1 when w is not such a multiple.
int IntegerWeight(float w);

// A 24-bit row through the horizontal taps of an axis that has one or two taps at every position.
class CRowScaler {
 public:
  // False when a position has more than two taps.
  bool Init(const ResizeAxis& xs, size_t cbSourceRow);
  size_t OutputBytes() const { return 3 * m_pairs.size(); }
  bool Integer() const { return m_bInteger; }
  bool HasSimdPlan() const { return !m_phases.empty(); }

  // src: cbSourceRow bytes; dst: OutputBytes().
  void Run(const BYTE* src, BYTE* dst) const;
  // Without the SSSE3 form, and with the float weights whatever the integer ones would give (for the tests).
  void RunPortable(const BYTE* src, BYTE* dst) const;
  void RunFloat(const BYTE* src, BYTE* dst) const;
  // From float sums of rows (a pass that changes both axes), float weights.
  void RunSums(const float* sums, BYTE* dst) const;

  // Sixteen destination bytes at a time: per phase of the repeating pattern, where each byte's two source bytes
  // lie in the 32 bytes from base, and their weights.
  struct Phase {
    size_t base;
    alignas(16) int8_t lo0[16], hi0[16], lo1[16], hi1[16];
    alignas(16) uint16_t w0[16], w1[16];
  };

 private:
  struct Pair {
    size_t at0, at1;  // byte offsets of the two source pixels
    float w0, w1;
    uint16_t i0, i1;  // the integer weights, where m_bInteger
  };
  void PlanSimd(size_t cbSourceRow);
  void RunIntegerBytes(const BYTE* src, BYTE* dst, size_t fromByte) const;

  std::vector<Pair> m_pairs;
  bool m_bInteger = false;
  std::vector<Phase> m_phases;
  size_t m_advance = 0;  // source bytes from one cycle of phases to the next
  size_t m_chunks = 0;   // sixteen-byte chunks the SSSE3 form makes
};

// out = the rows' weighted sum, rounded as the scaler rounds: two byte rows with integer weights.
void BlendRows(const BYTE* a, const BYTE* b, int w0, int w1, BYTE* out, size_t n);

// Whether the SSSE3 form is taken on this processor.
bool ResizeRowsUseSsse3();

}  // namespace ZuFax
