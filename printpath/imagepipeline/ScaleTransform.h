#pragma once
// Changes the width and height of bilevel, gray and RGB images. Gray and RGB rows are interpolated or averaged;
// bilevel rows go through bit tables that keep thin lines, and a dropped bilevel row folds its line bytes into the
// next row. One input row may give up to seven output rows; those after the first are queued.
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CScaleTransform : public CTransform {
 public:
  static constexpr DWORD kMaxRowsPerInput = 7;
  static constexpr LONG kOne = 65536;  // 1.0 in 16.16

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  // Slot 0: fx, slot 1: fy, in 8.24 (1.0 = 0x1000000); slot 2: the replicate flag.
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

 private:
  enum class Kind { kBilevel, kGray, kRgb };
  enum class Phase { kNew, kConfigured, kStarted };

  bool AllocateBuffers();
  // Hands a finished output row to this call's output, or queues it; false when the queue is full.
  bool EmitRow(const BYTE* row);
  LONG TakeWholeRows();  // adds fy to the accumulator and takes its whole part

  // Gray and RGB.
  void ScaleGrayHorizontally(const BYTE* in, BYTE* out);
  bool ProcessGrayRow(const BYTE* in);
  bool GrayAverageRow(const BYTE* row);
  bool GrayInterpolateRow(const BYTE* row);

  // Bilevel.
  bool ProcessBilevelRow(const BYTE* in);
  bool ProcessWindowRow();  // the current row of the window, with its previous and next rows
  void BilevelHorizontal(const BYTE* prev, const BYTE* cur, const BYTE* next, bool smooth, BYTE* out);

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  Kind m_kind = Kind::kBilevel;
  LONG m_fx = kOne, m_fy = kOne;
  bool m_bReplicate = false;
  DWORD m_cbInRow = 0;
  LONG m_lOutWidth = 0;
  DWORD m_cbOutRow = 0;
  DWORD m_dwComponents = 1;
  LONG m_lInvFx = 0, m_lInvFy = 0;
  LONG m_lAccumulator = 0;       // vertical, 16.16
  long long m_llPosition = 0;    // between two rows, for enlargement of gray and RGB
  DWORD m_dwMaxRows = 1;         // most output rows for one input row

  // Gray and RGB.
  CHeapBuffer m_extended;  // the input row and a copy of its last pixel
  CHeapBuffer m_scaled;    // the current row scaled horizontally
  CHeapBuffer m_rowA;      // previous row (interpolation) or the first collected row (average)
  CHeapBuffer m_sums;      // weighted sums of the collected rows (average), one DWORD a sample
  CHeapBuffer m_blend;
  DWORD m_dwCollected = 0;
  LONG m_lFraction = 0;    // weight of the first collected row
  LONG m_lCollected = 0;   // weight collected so far
  DWORD m_dwWeights = 0;   // the 8-bit weights given so far
  bool m_bHaveRow = false;

  // Bilevel.
  CHeapBuffer m_window[3];  // previous, current, next, rotating
  int m_iPrev = 0, m_iCur = 1, m_iNext = 2;
  DWORD m_dwOwed = 0;
  CHeapBuffer m_work[2];
  CHeapBuffer m_bilevelOut;

  // Output of the current call, and rows queued behind it.
  BYTE* m_pbCallOutput = nullptr;
  bool m_bGaveRow = false;
  CHeapBuffer m_queue[kMaxRowsPerInput - 1];
  DWORD m_dwQueued = 0;
  DWORD m_dwNextQueued = 0;

  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
