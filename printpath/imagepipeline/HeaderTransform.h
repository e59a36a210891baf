#pragma once
// Puts the fax header line (date and time, sender, page number) at the top of the page: the texts are rendered
// with GDI into a one-bit strip when the chain starts, and the strip's rows go out before the page's rows.
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

constexpr size_t kHeaderTextLength = 80;  // characters with the terminator
constexpr size_t kHeaderFaceLength = 30;

// The header description; copied as one block, so its fields lie without gaps.
#pragma pack(push, 2)
struct HeaderInfo {
  WCHAR m_wszLeft[kHeaderTextLength] = {};
  WCHAR m_wszCenter[kHeaderTextLength] = {};
  WCHAR m_wszRight[kHeaderTextLength] = {};
  WORD m_wCharSet = 0;
  WCHAR m_wszFaceName[kHeaderFaceLength] = {};
  float m_fPointSize = 9.0f;  // must be above 0
  float m_fMargin = 36.0f;    // points from the left and the right edge
  DWORD m_dwOverlay = 0;      // nonzero: the header replaces the page's first rows
  DWORD m_dwBackground = 0xFFFFFF;  // COLORREF-style: bytes in memory are the pixel's components in order
  DWORD m_dwText = 0;
};
#pragma pack(pop)
static_assert(sizeof(HeaderInfo) == 562, "HeaderInfo has no gaps");

class CHeaderTransform : public CTransform {
 public:
  ~CHeaderTransform() override;

  // Width, bits, components and both resolutions above 0; (1, 1), (8, 1) or (24, 3).
  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  // Slot 0: the address of a HeaderInfo (copied); a point size not above 0 is refused.
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  // Without overlay the first header row takes the place of the page's first row: a page of H rows leaves with
  // L + H - 1 rows. With overlay the header rows replace the page's first L rows.
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  // The character height asked of the font mapper (negative: the em height) and the margin in pixels.
  static LONG FontHeight(LONG lYResolution, float fPointSize);
  static LONG MarginPixels(LONG lXResolution, float fMargin);

  WORD HeaderRows() const { return m_wHeaderRows; }
  const BYTE* Strip() const { return m_pbStrip; }
  DWORD StripRowBytes() const { return m_cbStripRow; }

 private:
  enum class Phase { kNew, kConfigured, kStarted };

  bool RenderStrip();
  void PutHeaderRow(DWORD row, BYTE* pbOut) const;

  ImageInfo m_kept;
  HeaderInfo m_header;
  BYTE* m_pbStrip = nullptr;
  WORD m_wHeaderRows = 0;
  DWORD m_dwRowsProduced = 0;
  DWORD m_cbRow = 0;
  DWORD m_cbStripRow = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
  Phase m_phase = Phase::kNew;
  bool m_bParameters = false;
};

}  // namespace ZuImagePipeline
