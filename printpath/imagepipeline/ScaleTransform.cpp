/*
 * Scales RGB, gray and bilevel rows by separate 16.16 factors for width and height. Each input row
 * may give no output row, one or several: the first goes straight to the caller and the others
 * wait in m_queue, which later calls empty before taking more input. Gray and RGB rows are scaled
 * across first and then averaged, interpolated or dropped down the page. Bilevel rows normally
 * pass through a three-row window, so output lags one row and a call with null input must flush
 * the last. Record and parameters have to be set before Start, which sizes all buffers.
 */
#include "printpath/imagepipeline/ScaleTransform.h"

#include <cstdint>
#include <cstring>

#include "printpath/imagepipeline/BilevelScaleTables.h"

namespace ZuImagePipeline {

namespace {

constexpr LONG kOneAndHalf = 98304;  // 1.5 in 16.16
constexpr LONG kTwo = 131072;

// Bits appended most significant first into a buffer of fixed capacity; bits beyond it are dropped.
class BitWriter {
 public:
  // The target is cleared here, so it must not be the row being read, and anything meant to stay
  // in it has to be copied in afterwards.
  BitWriter(BYTE* p, DWORD cbCapacity) : m_p(p), m_cbCapacity(cbCapacity) { std::memset(p, 0, cbCapacity); }
  void Put(DWORD bits, int n) {
    // Bits already emitted stay in the upper part of m_acc; the cast to BYTE in Put and Finish
    // discards them. Fewer than 8 bits are pending between calls, so a Put of 16 fits easily.
    m_acc = (m_acc << n) | (bits & ((1u << n) - 1));
    m_n += n;
    m_dwBits += static_cast<DWORD>(n);
    while (m_n >= 8) {
      m_n -= 8;
      Emit(static_cast<BYTE>(m_acc >> m_n));
    }
  }
  void PutZeros(DWORD n) {
    for (; n > 16; n -= 16) Put(0, 16);
    if (n != 0) Put(0, static_cast<int>(n));
  }
  // Flushes a partial byte; the bits written, as far as they fit.
  DWORD Finish() {
    if (m_n != 0) Emit(static_cast<BYTE>(m_acc << (8 - m_n)));
    m_n = 0;
    return m_dwBits < m_cbCapacity * 8 ? m_dwBits : m_cbCapacity * 8;
  }

 private:
  void Emit(BYTE b) {
    // The position moves on even when the byte is dropped, so later bytes cannot slip into an
    // earlier place.
    if (m_pos < m_cbCapacity) m_p[m_pos] = b;
    ++m_pos;
  }

  BYTE* m_p;
  DWORD m_cbCapacity;
  DWORD m_pos = 0;
  std::uint64_t m_acc = 0;
  int m_n = 0;
  DWORD m_dwBits = 0;
};

inline DWORD BitAt(const BYTE* row, LONG x, LONG width) {
  // Neighbours outside the row read as white, which lets callers ask for x + 1 at the right edge
  // of an odd width.
  if (x < 0 || x >= width) return 0;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// The byte i of a row of `bits` pixels, with the pixels past the end white.
inline DWORD ByteAt(const BYTE* row, DWORD i, DWORD bits) {
  DWORD v = row[i];
  const DWORD end = (i + 1) * 8;
  // With 20 bits and i = 2, end is 24 and the mask is the low byte of 0xFF00 >> 4, 0xF0: the four
  // real pixels stay. Only the row's last byte may be partial here.
  if (end > bits) v &= (0xFF00u >> (8 - (end - bits))) & 0xFF;
  return v;
}

// Each input byte yields the whole part of 8 fx bits, and the fraction carries over to the next
// byte. At fx = 0.5625 a byte is worth 4.5 bits, so bytes give 4 and 5 bits in turn. A byte whose
// share has no whole bit gives nothing.
DWORD Reduce(const BYTE* in, DWORD bits, LONG fx, BitWriter& out) {
  const BilevelScaleTables& t = GetBilevelScaleTables();
  const DWORD bytes = (bits + 7) / 8;
  const LONG step = 8 * fx;
  LONG acc = 0;
  for (DWORD i = 0; i < bytes;) {
    // Four steps added at once leave the same fraction and the same number of bits as four single
    // steps, so the shortcut does not shift what follows.
    if (i + 4 <= bytes && (in[i] | in[i + 1] | in[i + 2] | ByteAt(in, i + 3, bits)) == 0) {
      acc += 4 * step;  // a white stretch in one step
      out.PutZeros(static_cast<DWORD>(acc >> 16));
      acc &= 0xFFFF;
      i += 4;
      continue;
    }
    const DWORD v = ByteAt(in, i, bits);
    acc += step;
    const int k = acc >> 16;
    acc &= 0xFFFF;
    // With fx just under 1 the carried fraction can bring k to 8, and the byte is then copied
    // without a table.
    if (k >= 8) {
      out.Put(v, 8);
    } else if (k > 0) {
      out.Put(t.abReduce[k][v], k);
    }
    ++i;
  }
  return out.Finish();
}

// 1 < f ≤ 2: each byte gives 8 to 16 bits, in steps of two.
DWORD EnlargeBytes(const BYTE* in, DWORD bits, LONG f, BitWriter& out) {
  const BilevelScaleTables& t = GetBilevelScaleTables();
  const DWORD bytes = (bits + 7) / 8;
  const LONG step = 8 * f;
  LONG acc = 0;
  for (DWORD i = 0; i < bytes; ++i) {
    acc += step;
    // Rounding down to an even count leaves the odd bit in acc for the next byte. At f = 1.125 a
    // byte is worth 9 bits, so the counts alternate between 8 and 10.
    LONG m = (acc >> 16) & ~1;
    m = m < 8 ? 8 : (m > 16 ? 16 : m);
    acc -= m << 16;
    out.Put(t.awEnlarge[(m - 8) / 2][ByteAt(in, i, bits)], static_cast<int>(m));
  }
  return out.Finish();
}

// Exactly 1.5 without smoothing: every pair p, q becomes p, q, q.
DWORD EnlargeHalf(const BYTE* in, DWORD bits, BitWriter& out) {
  // In an odd width the last q lies outside the row and reads as white. The result can then be
  // slightly longer than the output row; BilevelHorizontal cuts it.
  for (DWORD x = 0; x < bits; x += 2) {
    const DWORD p = BitAt(in, static_cast<LONG>(x), static_cast<LONG>(bits));
    const DWORD q = BitAt(in, static_cast<LONG>(x + 1), static_cast<LONG>(bits));
    out.Put((p << 2) | (q << 1) | q, 3);
  }
  return out.Finish();
}

DWORD EnlargePass(const BYTE* in, DWORD bits, LONG f, BitWriter& out) {
  if (f == kOneAndHalf) return EnlargeHalf(in, bits, out);
  return EnlargeBytes(in, bits, f, out);  // exactly 2 takes 16 bits a byte
}

// 1 < f ≤ 1.5: pairs become two pixels (copied) or three (from the smoothing table, which sees the rows around).
DWORD SmoothRow(const BYTE* prev, const BYTE* cur, const BYTE* next, LONG width, LONG f, BitWriter& out) {
  const BilevelScaleTables& t = GetBilevelScaleTables();
  // A pair is worth between 2 and 3 output pixels, so m is 2 or 3. At f = 1.25 it is 2.5, and
  // pairs are copied and smoothed in turn; at 1.5 each pair is smoothed.
  const LONG step = 2 * f;
  LONG acc = 0;
  for (LONG x = 0; x < width; x += 2) {
    acc += step;
    const LONG m = acc >> 16;
    acc -= m << 16;
    if (m >= 3) {
      out.Put(t.abSmooth[SmoothIndex(prev, cur, next, x, width)], 3);
    } else {
      out.Put((BitAt(cur, x, width) << 1) | BitAt(cur, x + 1, width), 2);
    }
  }
  return out.Finish();
}

// Blends rows a and b with k eighths of a, byte by byte (wrapping as bytes do).
void Blend8(const BYTE* a, const BYTE* b, int k, DWORD n, BYTE* out) {
  // Each shift truncates by itself, so the result can fall a little below the exact blend: two
  // rows of 255 give 254 at k = 4. With a = 200, b = 100 and k = 2 the sum is 50 - 25 + 100 = 125.
  for (DWORD i = 0; i < n; ++i) {
    const int x = a[i], y = b[i];
    int v;
    switch (k) {
      case 0: v = y; break;
      case 1: v = (x >> 3) - (y >> 3) + y; break;
      case 2: v = (x >> 2) - (y >> 2) + y; break;
      case 3: v = (x >> 3) + (x >> 2) + (y >> 3) + (y >> 1); break;
      case 4: v = (x >> 1) + (y >> 1); break;
      case 5: v = (x >> 3) + (x >> 1) + (y >> 3) + (y >> 2); break;
      case 6: v = (y >> 2) - (x >> 2) + x; break;
      case 7: v = (y >> 3) - (x >> 3) + x; break;
      default: v = x; break;
    }
    out[i] = static_cast<BYTE>(v);
  }
}

// Rounds a factor with 24 fraction bits to 16.16, so 0x1000000 becomes 65536. One too large for a
// LONG becomes -1, which Start refuses together with zero.
LONG FactorFromSlot(ULONGLONG slot) {
  const ULONGLONG v = (slot + 128) >> 8;
  return v > 0x7FFFFFFFu ? -1 : static_cast<LONG>(v);
}

}  // namespace

TransformStatus CScaleTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase == Phase::kStarted || info.m_lWidth < 1) return kStatusFatal;
  const bool rgb = info.m_lBitsPerPixel == 24 && info.m_lComponents == 3;
  const bool gray = info.m_lBitsPerPixel == 8 && info.m_lComponents == 1;
  const bool bilevel = info.m_lBitsPerPixel == 1 && info.m_lComponents == 1;
  if (!rgb && !gray && !bilevel) return kStatusFatal;
  m_kind = rgb ? Kind::kRgb : (gray ? Kind::kGray : Kind::kBilevel);
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

// May come before or after SetInputImageInfo, since the factors are only checked in Start. Just
// the low 32 bits of the third slot count.
TransformStatus CScaleTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || m_phase == Phase::kStarted) return kStatusFatal;
  m_fx = FactorFromSlot(paqwParameters[0]);
  m_fy = FactorFromSlot(paqwParameters[1]);
  m_bReplicate = static_cast<DWORD>(paqwParameters[2]) != 0;
  return kStatusDone;
}

TransformStatus CScaleTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                       DWORD* pdwNextInputPos, ImageInfo* pInputInfo, ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kConfigured || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  if (m_fx <= 0 || m_fy <= 0) return kStatusFatal;
  // Replication is given up where the other method is needed: a bilevel reduction must use the
  // window to save the lines of dropped rows, and a gray or RGB enlargement interpolates.
  if (m_kind == Kind::kBilevel && m_fy < kOne) m_bReplicate = false;
  if (m_kind != Kind::kBilevel && m_fy > kOne) m_bReplicate = false;
  const long long outWidth = (static_cast<long long>(m_fx) * m_kept.m_lWidth) >> 16;
  if (outWidth < 1 || outWidth > 0x7FFFFFFF) return kStatusFatal;
  m_lOutWidth = static_cast<LONG>(outWidth);
  m_dwComponents = m_kind == Kind::kRgb ? 3 : 1;
  const LONG bits = m_kind == Kind::kBilevel ? 1 : static_cast<LONG>(8 * m_dwComponents);
  if (!RowBytes(m_kept.m_lWidth, bits, &m_cbInRow) || !RowBytes(m_lOutWidth, bits, &m_cbOutRow)) {
    return kStatusFatal;
  }
  // The factor rounded up is the most rows one input row can give: at 2.5 the counts alternate
  // between 2 and 3. The limit below keeps the queue within its array.
  m_dwMaxRows = static_cast<DWORD>((static_cast<long long>(m_fy) + 65535) >> 16);
  if (m_dwMaxRows > kMaxRowsPerInput) return kStatusFatal;
  if (m_dwMaxRows == 0) m_dwMaxRows = 1;
  // The reciprocal in 16.16, the distance in input pixels between output pixels. 2^32 does not fit
  // a DWORD, so half of it is divided and the quotient doubled; a factor of 2 gives 32769, just
  // over half a pixel.
  m_lInvFx = static_cast<LONG>(0x80000000u / static_cast<DWORD>(m_fx) * 2 + 1);
  m_lInvFy = static_cast<LONG>(0x80000000u / static_cast<DWORD>(m_fy) * 2 + 1);
  if (!AllocateBuffers()) return kStatusFatal;

  ImageInfo output = m_kept;
  output.m_lWidth = m_lOutWidth;
  if (m_kept.m_lHeight >= 0) {
    output.m_lHeight = static_cast<LONG>(static_cast<double>(m_fy) * m_kept.m_lHeight / 65536.0);
  }
  *pInputInfo = m_kept;
  *pOutputInfo = output;
  m_lAccumulator = 0;
  // The first output row lies one step in, so that at a factor of 2 the second one falls on the
  // input row itself.
  m_llPosition = m_lInvFy;
  m_dwCollected = 0;
  m_bHaveRow = false;
  m_dwOwed = 0;
  m_dwQueued = m_dwNextQueued = 0;
  m_dwInputPos = m_dwOutputPos = 0;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

bool CScaleTransform::AllocateBuffers() {
  // One row fewer than the maximum is enough, because the first row of a call goes to the caller's
  // buffer.
  for (DWORD i = 0; i + 1 < m_dwMaxRows; ++i) {
    if (!m_queue[i].Allocate(m_cbOutRow)) return false;
  }
  if (m_kind != Kind::kBilevel) {
    // One extra pixel holds a copy of the last, so interpolation and averaging can read one place
    // past the end.
    const size_t extended = static_cast<size_t>(m_kept.m_lWidth + 1) * m_dwComponents;
    return m_extended.Allocate(extended) && m_scaled.Allocate(m_cbOutRow) && m_rowA.Allocate(m_cbOutRow) &&
           m_sums.Allocate(static_cast<size_t>(m_cbOutRow) * sizeof(DWORD)) && m_blend.Allocate(m_cbOutRow);
  }
  const size_t work = static_cast<size_t>(m_cbInRow > m_cbOutRow ? m_cbInRow : m_cbOutRow) * 2 + 16;
  for (CHeapBuffer& row : m_window) {
    if (!row.Allocate(m_cbInRow)) return false;
  }
  return m_work[0].Allocate(work) && m_work[1].Allocate(work) && m_bilevelOut.Allocate(m_cbOutRow);
}

TransformStatus CScaleTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase != Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbInRow;
  *pcbOutputStrip = m_cbOutRow;
  return kStatusDone;
}

LONG CScaleTransform::TakeWholeRows() {
  // The fraction is kept from row to row, so rounding does not build up: at 2.5 successive calls
  // return 2, 3, 2, 3.
  m_lAccumulator += m_fy;
  const LONG n = m_lAccumulator >> 16;
  m_lAccumulator &= 0xFFFF;
  return n;
}

// Relies on ProcessStrip having set m_pbCallOutput and cleared m_bGaveRow for this call. False
// means that the queue is full, which fails the whole strip.
bool CScaleTransform::EmitRow(const BYTE* row) {
  if (!m_bGaveRow) {
    std::memcpy(m_pbCallOutput, row, m_cbOutRow);
    m_bGaveRow = true;
    return true;
  }
  if (m_dwQueued + 1 >= m_dwMaxRows) return false;
  std::memcpy(m_queue[m_dwQueued++].Data(), row, m_cbOutRow);
  return true;
}

// ---- gray and RGB ----

void CScaleTransform::ScaleGrayHorizontally(const BYTE* in, BYTE* out) {
  const DWORD c = m_dwComponents;
  const DWORD width = static_cast<DWORD>(m_kept.m_lWidth);
  if (m_fx == kOne) {
    std::memcpy(out, in, m_cbOutRow);
    return;
  }
  BYTE* ext = m_extended.Data();
  std::memcpy(ext, in, m_cbInRow);
  std::memcpy(ext + width * c, in + (width - 1) * c, c);
  const DWORD outWidth = static_cast<DWORD>(m_lOutWidth);
  if (m_fx > kOne || m_bReplicate) {
    long long p = 0;
    for (DWORD x = 0; x < outWidth; ++x, p += m_lInvFx) {
      DWORD i = static_cast<DWORD>(p >> 16);
      if (i > width - 1) i = width - 1;
      const BYTE* s = ext + i * c;
      if (m_fx < kOne) {  // point sampling
        std::memcpy(out + x * c, s, c);
        continue;
      }
      // The upper eight bits of the fraction weigh the right neighbour. At a factor of 2, output
      // pixel 1 has p = 32769, so i is 0 and k is 128, the mean of pixels 0 and 1.
      const DWORD k = static_cast<DWORD>((p & 0xFFFF) >> 8);
      for (DWORD j = 0; j < c; ++j) out[x * c + j] = static_cast<BYTE>(((256 - k) * s[j] + k * s[j + c]) >> 8);
    }
    return;
  }
  // Area average: each input pixel weighs fx of an output pixel.
  const DWORD inner = static_cast<DWORD>(m_fx >> 8) ? static_cast<DWORD>(m_fx >> 8) : 1;
  DWORD src = 0;
  LONG carry = m_fx;  // what is left of the pixel at src
  for (DWORD x = 0; x < outWidth; ++x) {
    DWORD sum[3] = {};
    DWORD weight = static_cast<DWORD>(carry >> 8);
    for (DWORD j = 0; j < c; ++j) sum[j] = weight * ext[src * c + j];
    if (src < width) ++src;
    while (weight + inner < 256 && src < width) {
      for (DWORD j = 0; j < c; ++j) sum[j] += inner * ext[src * c + j];
      weight += inner;
      ++src;
    }
    const DWORD last = 256 - weight;
    for (DWORD j = 0; j < c; ++j) out[x * c + j] = static_cast<BYTE>((sum[j] + last * ext[src * c + j]) >> 8);
    // A remainder of zero or less means that the pixel is used up, so the next output pixel starts
    // with a fresh one.
    carry = m_fx - static_cast<LONG>(last << 8);
    if (carry <= 0) {
      carry = m_fx;
      if (src < width) ++src;
    }
  }
}

bool CScaleTransform::GrayAverageRow(const BYTE* row) {
  DWORD* sums = reinterpret_cast<DWORD*>(m_sums.Data());
  BYTE* first = m_rowA.Data();
  const DWORD n = m_cbOutRow;
  if (m_dwCollected == 0) {
    // The first row is entered twice: as the carried first row, with no weight yet, and as a collected row.
    std::memcpy(first, row, n);
    std::memset(sums, 0, n * sizeof(DWORD));
    m_lFraction = m_lCollected = 0;
    m_dwWeights = 0;
    m_dwCollected = 1;
  }
  // Each row covers fy of an output row, and rows are summed until one would complete it. At 0.75
  // the first row gets weight 192 and the second adds the missing 64.
  if (m_lCollected + m_fy < kOne) {
    const DWORD w = static_cast<DWORD>(m_fy >> 8);
    for (DWORD i = 0; i < n; ++i) sums[i] += w * row[i];
    m_dwWeights += w;
    m_lCollected += m_fy;
    ++m_dwCollected;
    return true;
  }
  BYTE* out = m_blend.Data();
  // Only the carried row and this one meet here, so two rows are blended without the sums.
  // Continuing at 0.75, half of the second row is left over: (32768 + 4096) >> 13 = 4, an equal
  // blend with the third.
  if (m_dwCollected == 1) {
    Blend8(first, row, (m_lFraction + 4096) >> 13, n, out);
  } else {
    const DWORD last = 256 - m_dwWeights;
    for (DWORD i = 0; i < n; ++i) out[i] = static_cast<BYTE>((sums[i] + last * row[i]) >> 8);
  }
  if (!EmitRow(out)) return false;
  // The last row stays as the first of the next output row, with what is left of it.
  m_lFraction = m_lCollected + m_fy - kOne;
  m_lCollected = m_lFraction;
  m_dwWeights = static_cast<DWORD>(m_lFraction >> 8);
  std::memcpy(first, row, n);
  // The sums restart with the carried remainder, because more rows may follow before the next
  // output row is full.
  for (DWORD i = 0; i < n; ++i) sums[i] = m_dwWeights * row[i];
  m_dwCollected = 1;
  return true;
}

bool CScaleTransform::GrayInterpolateRow(const BYTE* row) {
  BYTE* a = m_rowA.Data();
  // The first row has no predecessor, so it is blended with itself.
  if (!m_bHaveRow) {
    std::memcpy(a, row, m_cbOutRow);
    m_bHaveRow = true;
  }
  const LONG n = TakeWholeRows();
  for (LONG j = 0; j < n; ++j) {
    // w is the share of the previous row. At a factor of 2 the two output rows are an even blend
    // of both rows and then the new row alone. Rounding in m_lInvFy can push w slightly out of
    // range, so it is clamped to keep the blend count within 0 to 8.
    long long w = kOne - m_llPosition;
    w = w < 0 ? 0 : (w > kOne ? kOne : w);
    Blend8(a, row, static_cast<int>((w + 4096) >> 13), m_cbOutRow, m_blend.Data());
    if (!EmitRow(m_blend.Data())) return false;
    m_llPosition += m_lInvFy;
  }
  // Positions are measured from the previous row, so moving on by one input row takes off exactly
  // one.
  m_llPosition -= kOne;
  std::memcpy(a, row, m_cbOutRow);
  return true;
}

bool CScaleTransform::ProcessGrayRow(const BYTE* in) {
  BYTE* scaled = m_scaled.Data();
  ScaleGrayHorizontally(in, scaled);
  if (m_bReplicate) {
    // Start leaves replication on here only for fy up to 1, so a row is given at most once.
    m_lAccumulator += m_fy;
    if (m_lAccumulator < kOne) return true;  // dropped
    m_lAccumulator -= kOne;
    return EmitRow(scaled);
  }
  return m_fy < kOne ? GrayAverageRow(scaled) : GrayInterpolateRow(scaled);
}

// ---- bilevel ----

void CScaleTransform::BilevelHorizontal(const BYTE* prev, const BYTE* cur, const BYTE* next, bool smooth,
                                        BYTE* out) {
  const LONG width = m_kept.m_lWidth;
  if (m_fx == kOne) {
    std::memcpy(out, cur, m_cbOutRow);
  } else {
    const DWORD cbWork = static_cast<DWORD>(m_work[0].Size());
    int w = 0;
    DWORD bits = 0;
    LONG rest = m_fx;
    {
      BitWriter writer(m_work[0].Data(), cbWork);
      if (m_fx < kOne) {
        bits = Reduce(cur, static_cast<DWORD>(width), m_fx, writer);
        rest = kOne;
      } else if (smooth) {
        const LONG f = m_fx < kOneAndHalf ? m_fx : kOneAndHalf;
        bits = SmoothRow(prev, cur, next, width, f, writer);
        // What smoothing, limited to 1.5, did not cover is left to the passes below: a factor of 3
        // leaves exactly 2.
        rest = static_cast<LONG>((static_cast<long long>(m_fx) << 16) / f);
      } else {
        // This copy has to follow the writer's construction, which clears the same buffer.
        std::memcpy(m_work[0].Data(), cur, m_cbInRow);
        bits = static_cast<DWORD>(width);
      }
    }
    // The rest of the enlargement, at most doubling a pass.
    while (rest > kOne + 1) {
      const LONG f = rest > kTwo ? kTwo : rest;
      BitWriter writer(m_work[1 - w].Data(), cbWork);
      bits = EnlargePass(m_work[w].Data(), bits, f, writer);
      w = 1 - w;
      rest = rest > kTwo ? rest / 2 : kOne;
    }
    // The passes may end short of the output width, and the missing pixels must then be white.
    std::memset(out, 0, m_cbOutRow);
    const DWORD cbHave = (bits + 7) / 8;
    std::memcpy(out, m_work[w].Data(), cbHave < m_cbOutRow ? cbHave : m_cbOutRow);
  }
  const DWORD tail = static_cast<DWORD>(m_lOutWidth) & 7;
  // The passes may also produce a few pixels too many; those beyond the output width are cleared.
  if (tail != 0) out[m_cbOutRow - 1] &= static_cast<BYTE>(0xFF00 >> tail);
}

bool CScaleTransform::ProcessWindowRow() {
  BYTE* prev = m_window[m_iPrev].Data();
  BYTE* cur = m_window[m_iCur].Data();
  BYTE* next = m_window[m_iNext].Data();
  const LONG n = TakeWholeRows();
  if (n == 0) {
    // A dropped row keeps its lines: bytes whose black pixels are one run go into the next row.
    const bool* single = GetBilevelScaleTables().abSingleRun;
    for (DWORD i = 0; i < m_cbInRow; ++i) {
      // The merge must precede the rotation below, which turns next into the current row, so that
      // the saved lines take part when it is scaled. Other bytes of the dropped row are lost.
      if (single[cur[i]]) next[i] |= cur[i];
    }
  } else {
    BilevelHorizontal(prev, cur, next, m_fx > kOne, m_bilevelOut.Data());
    for (LONG j = 0; j < n; ++j) {
      if (!EmitRow(m_bilevelOut.Data())) return false;
    }
  }
  const int oldPrev = m_iPrev;
  // Only the indices rotate; the oldest buffer becomes the one the next input row overwrites.
  m_iPrev = m_iCur;
  m_iCur = m_iNext;
  m_iNext = oldPrev;
  return true;
}

bool CScaleTransform::ProcessBilevelRow(const BYTE* in) {
  if (m_bReplicate) {
    // Replication looks at no neighbouring rows, so it needs no window, has no lag and leaves
    // m_dwOwed at 0.
    const LONG n = TakeWholeRows();
    BilevelHorizontal(nullptr, in, nullptr, false, m_bilevelOut.Data());
    for (LONG j = 0; j < n; ++j) {
      if (!EmitRow(m_bilevelOut.Data())) return false;
    }
    return true;
  }
  if (m_dwOwed == 0) {
    // The first row only fills the window; output lags one row.
    std::memset(m_window[m_iPrev].Data(), 0, m_cbInRow);
    std::memcpy(m_window[m_iCur].Data(), in, m_cbInRow);
    // Stays 1 until the end of input, meaning that the current row of the window has still to be
    // processed.
    m_dwOwed = 1;
    return true;
  }
  std::memcpy(m_window[m_iNext].Data(), in, m_cbInRow);
  return ProcessWindowRow();
}

TransformStatus CScaleTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                              DWORD* pdwNextInputPos, DWORD cbOutputCapacity, BYTE* pbOutput,
                                              DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (m_phase != Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  // Checked for null input too, because the flush and the queue also deliver rows.
  if (cbOutputCapacity < m_cbOutRow || pbOutput == nullptr) return kStatusFatal;

  TransformStatus result = 0;
  // A waiting row goes out before any input is used. Such a call reports zero bytes consumed, so
  // the caller has to offer the same input again.
  if (m_dwNextQueued < m_dwQueued) {
    std::memcpy(pbOutput, m_queue[m_dwNextQueued++].Data(), m_cbOutRow);
    if (m_dwNextQueued == m_dwQueued) m_dwNextQueued = m_dwQueued = 0;
    m_bGaveRow = true;
  } else {
    m_pbCallOutput = pbOutput;
    m_bGaveRow = false;
    if (pbInput != nullptr) {
      if (cbInput < m_cbInRow) return kStatusFatal;
      const bool ok = m_kind == Kind::kBilevel ? ProcessBilevelRow(pbInput) : ProcessGrayRow(pbInput);
      if (!ok) return kStatusFatal;
      m_dwInputPos += m_cbInRow;
      *pcbConsumed = m_cbInRow;
      *pdwNextInputPos = m_dwInputPos;
      result |= kStatusRowConsumed;
    } else if (m_dwOwed != 0) {
      std::memset(m_window[m_iNext].Data(), 0, m_cbInRow);  // white below the last row
      // Cleared before the window is processed, so further calls with null input only empty the
      // queue.
      m_dwOwed = 0;
      if (!ProcessWindowRow()) return kStatusFatal;
    }
  }
  if (m_bGaveRow) {
    *pcbProduced = m_cbOutRow;
    m_dwOutputPos += m_cbOutRow;
    result |= kStatusRowProduced;
  }
  const bool queueEmpty = m_dwNextQueued == m_dwQueued;
  if (queueEmpty) result |= kStatusWantsInput;
  // The flush can itself queue rows. If it gives three, two more calls with null input are needed,
  // and only the last of them reports that the work is done.
  if (pbInput == nullptr && m_dwOwed == 0 && queueEmpty) result |= kStatusDone;
  return result;
}

}  // namespace ZuImagePipeline
