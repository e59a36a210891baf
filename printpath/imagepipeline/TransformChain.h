#pragma once
// The chain of transforms that converts one image, and the driver that pumps file chunks through it.
#include <memory>
#include <vector>

#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

// Per-stage driver states (CTransform::m_dwState).
enum StageState : DWORD {
  kStageUnconfigured = 0,  // configured on the first visit
  kStageConfigured = 1,    // Start not yet done (a decoder may wait for its whole header)
  kStageWantsInput = 2,
  kStageHasOutput = 3,  // output to give without new input
  kStageFlushing = 4,   // input ended: each call flushes
  kStageFinished = 5,
};

const char* StageStateName(StageState state);

constexpr DWORD kChunkSize = 16384;       // the caller's input chunk and the most output per call
constexpr DWORD kMinStagingSize = 4000;   // staging buffers once their stage has started
constexpr LONG kNoWaitingStage = -1;
constexpr TransformStatus kPageConversionMask = 0x0230;

// One chain converts one image; the builder appends the stages, sets the fields and owns the chain, which owns the
// stages. All the driver's state between calls lives here.
struct TransformChain {
  TransformChain() = default;
  TransformChain(const TransformChain&) = delete;
  TransformChain& operator=(const TransformChain&) = delete;

  // Takes ownership; returns the stage (null stays null and is not appended).
  CTransform* Append(std::unique_ptr<CTransform> stage);
  // Sets the first stage's input record while it is still unconfigured; false otherwise (or when empty).
  bool SetDefaultInputInfo(const ImageInfo& info);

  CHeapBuffer m_input;           // input staging
  DWORD m_dwInputOffset = 0;     // first unconsumed byte in m_input
  DWORD m_cbInputHeld = 0;       // bytes held from there
  DWORD m_dwInputPosition = 0;   // input-file position of the first held byte

  CHeapBuffer m_output;          // output staging
  DWORD m_dwOutputOffset = 0;    // bytes not yet delivered
  DWORD m_cbOutputPending = 0;
  DWORD m_dwOutputPosition = 0;  // output-file position of the pending bytes

  CHeapBuffer m_bufferA;         // intermediate buffers, one common capacity
  CHeapBuffer m_bufferB;
  DWORD m_cbBufferA = 0;         // bytes waiting in A
  LONG m_lWaitingStage = kNoWaitingStage;  // index of the stage they wait for

  std::vector<std::unique_ptr<CTransform>> m_stages;

  LONG m_lXResolution = 0;  // replace words 3 and 4 of the last stage's input record when nonzero
  LONG m_lYResolution = 0;
  TransformStatus m_wResultMask = kPageConversionMask;

  DWORD m_dwRowsConsumed = 0;     // by the first stage
  DWORD m_dwRowsProduced = 0;     // by the last stage
  DWORD m_dwFirstImageEnds = 0;   // kStatusImageEnded reports of the first stage
  DWORD m_dwLastImageEnds = 0;    // and of the last
  bool m_bReportLastImageEnded = false;  // report kStatusLastImageEnded on the next pass

  TransformStatus m_wFailure = 0;  // once a call failed, every later call gives the same
};

// One pass of the pump. The caller hands the chunk read at the position the previous call returned (0 and null
// once the input is exhausted), receives up to kChunkSize bytes in pbOutput (null discards them) to be written at
// *pdwOutputPos, and calls again with the chunk read at *pdwNextInputPos until the result has kStatusDone, or
// kStatusInputError or kStatusFatal. pcbDelivered and pdwOutputPos may be null only together with pbOutput.
// wFlags is ignored.
TransformStatus RunTransformChain(TransformChain* pChain, DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                  DWORD* pdwNextInputPos, WORD wFlags, BYTE* pbOutput, DWORD* pcbDelivered,
                                  DWORD* pdwOutputPos);

}  // namespace ZuImagePipeline
