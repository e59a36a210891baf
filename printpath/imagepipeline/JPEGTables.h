#pragma once
// What the JPEG encoder and decoder share: the marker codes, the zigzag order, the example quantisation and
// Huffman tables of the baseline standard, the DCT scale factors, and the frame layout (sampling factors and MCU
// geometry) that both derive from the same words.
#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

// Marker codes (the byte after 0xFF).
namespace JpegMarker {
constexpr BYTE kSOF0 = 0xC0;
constexpr BYTE kSOF1 = 0xC1;
constexpr BYTE kDHT = 0xC4;
constexpr BYTE kDAC = 0xCC;
constexpr BYTE kRST0 = 0xD0;
constexpr BYTE kRST7 = 0xD7;
constexpr BYTE kSOI = 0xD8;
constexpr BYTE kEOI = 0xD9;
constexpr BYTE kSOS = 0xDA;
constexpr BYTE kDQT = 0xDB;
constexpr BYTE kDNL = 0xDC;
constexpr BYTE kDRI = 0xDD;
constexpr BYTE kDHP = 0xDE;
constexpr BYTE kEXP = 0xDF;
constexpr BYTE kAPP0 = 0xE0;
constexpr BYTE kAPP1 = 0xE1;
constexpr BYTE kAPP15 = 0xEF;
}  // namespace JpegMarker

// Natural (row-major) index of each zigzag position; 16 extra entries map to 63 so that a run that overshoots the
// block while it is being rejected never indexes outside.
extern const BYTE kJpegNaturalOrder[64 + 16];
// Zigzag position of each natural index.
extern const BYTE kJpegZigzagOrder[64];

// Example quantisation tables in natural order: luminance and chrominance.
extern const BYTE kJpegLuminanceQuant[64];
extern const BYTE kJpegChrominanceQuant[64];

// A Huffman table as a JPEG stream carries it: code counts by length 1..16, then the symbols.
struct JpegHuffmanDefinition {
  BYTE abCounts[16];
  const BYTE* pbSymbols;
  int cSymbols;
};

enum class JpegHuffmanKind {
  kDcLuminance,
  kAcLuminance,
  kDcChrominance,
  kAcChrominance,
  kAcLuminanceAlternative,  // the luminance AC table with its one 15-bit code lengthened to 16 bits
};

JpegHuffmanDefinition GetJpegHuffmanDefinition(JpegHuffmanKind kind);

// a(0) = 1, a(k) = √2 cos(kπ/16): the per-axis scale the AAN flow graph leaves on coefficient k.
double JpegAanScale(int k);

constexpr int kJpegMaxComponents = 4;
constexpr int kJpegMaxSampling = 4;

// Sampling factors of up to four components and the MCU geometry they give for a width.
struct JpegFrameLayout {
  int cComponents = 0;
  int aH[kJpegMaxComponents] = {};
  int aV[kJpegMaxComponents] = {};
  int hMax = 1;
  int vMax = 1;
  DWORD dwMcusPerRow = 0;

  // Sets H and V from a sampling word (H nibbles in the upper 16 bits, V in the lower, component 0 on top);
  // false when a used component's factor is outside 1..kJpegMaxSampling.
  bool FromSamplingWord(DWORD dwSampling, int cComponents);
  // Derives the maxima and the MCUs per row; false for a width below 1 or factors outside 1..kJpegMaxSampling.
  bool Finish(LONG lWidth);

  int BlocksPerMcu() const;
  // Samples per line of component c's buffer (a whole MCU row) and its lines.
  DWORD LineWidth(int c) const { return 8u * static_cast<DWORD>(aH[c]) * dwMcusPerRow; }
  int Lines(int c) const { return 8 * aV[c]; }
  int McuHeight() const { return 8 * vMax; }
  // Bytes of one call's packed rows (vMax rows, groups of hMax columns, each component's V rows of H samples).
  DWORD PackedBytes(LONG lWidth) const;
};

}  // namespace ZuImagePipeline
