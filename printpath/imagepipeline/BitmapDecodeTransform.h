#pragma once
// First stage of a chain: reads an uncompressed Windows bitmap (14-byte file header, information header of at
// least 40 bytes) and gives its rows in file order, 24-bit pixels as red, green, blue.
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CBitmapDecodeTransform : public CTransform {
 public:
  static constexpr DWORD kFileHeaderSize = 14;
  static constexpr DWORD kInfoHeaderSize = 40;
  static constexpr DWORD kFixedHeaderSize = kFileHeaderSize + kInfoHeaderSize;
  static constexpr DWORD kLargestHeaderSize = kFixedHeaderSize + 256 * 4;

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  TransformStatus GetHeaderSize(DWORD* pcbHeader) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  // 16.16 dots per inch from pixels per metre.
  static LONG ResolutionFromPixelsPerMetre(LONG lPixelsPerMetre);

 private:
  enum class Phase { kNew, kStarted, kRejected };

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  ImageInfo m_image;
  DWORD m_cbStoredRow = 0;  // the row padded to a multiple of 4
  DWORD m_cbRow = 0;
  DWORD m_dwColours = 0;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
