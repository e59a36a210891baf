/*
 * Drives a chain of stages: each call takes a chunk of input and moves strips from stage to stage
 * until input runs short, the output area is full, a status bit in the result mask is set or all
 * stages have finished. CChainPass holds the counts of one call; the chain keeps buffers,
 * positions and stage states, so the next call resumes where this one stopped. First-stage input
 * gathers in m_input, a strip between stages waits in m_bufferA while m_bufferB receives the next,
 * and the last stage's output stays in m_output until delivered.
 */
#include "printpath/imagepipeline/TransformChain.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ZuImagePipeline {

const char* StageStateName(StageState state) {
  switch (state) {
    case kStageUnconfigured: return "unconfigured";
    case kStageConfigured: return "configured";
    case kStageWantsInput: return "wants input";
    case kStageHasOutput: return "has output";
    case kStageFlushing: return "flushing";
    case kStageFinished: return "finished";
  }
  return "?";
}

// The chain takes ownership and the returned pointer is only borrowed; a null stage is not added
// and gives null back.
CTransform* TransformChain::Append(std::unique_ptr<CTransform> stage) {
  CTransform* p = stage.get();
  if (p != nullptr) m_stages.push_back(std::move(stage));
  return p;
}

bool TransformChain::SetDefaultInputInfo(const ImageInfo& info) {
  // Configure hands this record to the first stage once, so it must be set before that stage
  // leaves the unconfigured state.
  if (m_stages.empty() || m_stages.front()->m_dwState != kStageUnconfigured) return false;
  m_stages.front()->m_inputInfo = info;
  return true;
}

namespace {

constexpr DWORD kUnlimited = 0xFFFFFFFFu;

// One call of the driver: the call's arguments and running counts around the chain.
class CChainPass {
 public:
  // A null input counts as zero bytes whatever cbInput says. A null output area lifts the
  // allowance, so output is counted and dropped instead of stopping the loop. The chunk is taken
  // to start right after the held bytes, which is the next position the previous call reported.
  CChainPass(TransformChain& chain, DWORD cbInput, const BYTE* pbInput, BYTE* pbOutput)
      : m_chain(chain), m_cbInput(pbInput != nullptr ? cbInput : 0), m_pbInput(pbInput), m_pbOutput(pbOutput),
        m_cbAllowance(pbOutput != nullptr ? kChunkSize : kUnlimited),
        m_dwChunkPosition(chain.m_dwInputPosition + chain.m_cbInputHeld) {}

  // Runs the loop; false on a fatal break of the rules (the call then returns 32).
  bool Run();

  DWORD m_cbConsumed = 0;
  DWORD m_cbDelivered = 0;
  DWORD m_dwOutputPos = 0;
  TransformStatus m_wStatus = 0;

 private:
  enum class Step { kContinue, kLeave, kFatal };

  size_t LastIndex() const { return m_chain.m_stages.size() - 1; }
  CTransform& Stage(size_t i) const { return *m_chain.m_stages[i]; }
  // Stays true after the whole chunk has been taken, so the first stage can start flushing only in
  // a call that brings no input.
  bool HaveCallerInput() const { return m_cbInput != 0; }

  bool DeliverPending();  // false: leave the loop
  bool PickStage(size_t* pIndex) const;
  Step Configure(size_t i);
  void MaybeBeginFlush(size_t i);
  Step GatherInput(size_t i);
  Step CallStage(size_t i);
  void TakeConsumed(size_t i, DWORD state, DWORD cbConsumed, DWORD dwNextInputPos, const BYTE* pbIn);
  bool PassProduced(size_t i, DWORD cbProduced, DWORD dwOutputPos, const BYTE* pbOut);
  bool AfterStart(size_t i, TransformStatus result);
  void AfterProcess(size_t i, DWORD state, TransformStatus result);
  void Finish();

  TransformChain& m_chain;
  const DWORD m_cbInput;
  const BYTE* const m_pbInput;
  BYTE* const m_pbOutput;
  const DWORD m_cbAllowance;
  const DWORD m_dwChunkPosition;  // the file position the caller read this chunk at
};

// Copies out what the last stage left in m_output. False means that bytes remain, because the area
// is full or the positions do not join; they stay for the next call.
bool CChainPass::DeliverPending() {
  TransformChain& c = m_chain;
  // Until a byte is delivered, the reported position follows the pending output; after that it
  // stays at the first byte of this call.
  if (m_cbDelivered == 0) m_dwOutputPos = c.m_dwOutputPosition;
  if (c.m_cbOutputPending == 0) return true;
  // The new bytes must follow those already delivered in this call.
  if (m_dwOutputPos + m_cbDelivered != c.m_dwOutputPosition) return false;
  // With 300 bytes pending and 100 left of the allowance, 100 go out now and the offset keeps the
  // other 200 for the next call.
  const DWORD cb = std::min(c.m_cbOutputPending, m_cbAllowance - m_cbDelivered);
  if (m_pbOutput != nullptr && cb != 0) {
    std::memcpy(m_pbOutput + m_cbDelivered, c.m_output.Data() + c.m_dwOutputOffset, cb);
  }
  m_cbDelivered += cb;
  c.m_dwOutputOffset += cb;
  c.m_cbOutputPending -= cb;
  c.m_dwOutputPosition += cb;
  if (c.m_cbOutputPending != 0) return false;
  c.m_dwOutputOffset = 0;
  return true;
}

bool CChainPass::PickStage(size_t* pIndex) const {
  const TransformChain& c = m_chain;
  // A waiting strip goes first, because buffer A holds one strip and must be free before another
  // stage can pass one on.
  if (c.m_lWaitingStage != kNoWaitingStage) {
    *pIndex = static_cast<size_t>(c.m_lWaitingStage);
    return true;
  }
  // Searched from the end, so queued rows drain before an earlier stage makes more.
  for (size_t i = c.m_stages.size(); i-- > 0;) {
    if (Stage(i).m_dwState == kStageHasOutput) {
      *pIndex = i;
      return true;
    }
  }
  // With nothing waiting or queued, the earliest unfinished stage runs: it brings in new data, or
  // flushes once those before it have finished.
  for (size_t i = 0; i < c.m_stages.size(); ++i) {
    if (Stage(i).m_dwState != kStageFinished) {
      *pIndex = i;
      return true;
    }
  }
  return false;
}

CChainPass::Step CChainPass::Configure(size_t i) {
  CTransform& stage = Stage(i);
  if (i > 0) {
    const CTransform& prev = Stage(i - 1);
    // The output record of the previous stage is complete only after its Start has succeeded.
    if (prev.m_dwState < kStageWantsInput) return Step::kFatal;
    stage.m_inputInfo = prev.m_outputInfo;
  }
  if (i == LastIndex()) {
    // The chain's resolution replaces the one handed down for the last stage alone; zero leaves
    // that value as it is.
    if (m_chain.m_lXResolution != 0) stage.m_inputInfo.m_lXResolution = m_chain.m_lXResolution;
    if (m_chain.m_lYResolution != 0) stage.m_inputInfo.m_lYResolution = m_chain.m_lYResolution;
  }
  if (stage.SetInputImageInfo(stage.m_inputInfo) != kStatusDone) return Step::kFatal;
  if (stage.SetParameters(stage.m_aqwParameters) != kStatusDone) return Step::kFatal;
  DWORD cbHeader = 0;
  if (stage.GetHeaderSize(&cbHeader) != kStatusDone) return Step::kFatal;
  // Only the first stage reads the file, so a later one may not ask for header bytes.
  if (i > 0 && cbHeader != 0) return Step::kFatal;
  if (i == 0) {
    // The size doubles as the amount GatherInput must collect before Start. The minimum of 1 makes
    // a stage without a header wait for a first byte, if the caller has any input.
    if (!m_chain.m_input.Allocate(std::max<DWORD>(cbHeader, 1))) return Step::kFatal;
    m_chain.m_dwInputOffset = 0;
    m_chain.m_cbInputHeld = 0;
  }
  stage.m_dwState = kStageConfigured;
  return Step::kContinue;
}

void CChainPass::MaybeBeginFlush(size_t i) {
  CTransform& stage = Stage(i);
  if (stage.m_dwState != kStageWantsInput) return;
  if (i == 0) {
    // Held bytes must be used up first, or the tail of the input would be lost.
    if (!HaveCallerInput() && m_chain.m_cbInputHeld == 0) stage.m_dwState = kStageFlushing;
  } else if (Stage(i - 1).m_dwState == kStageFinished && m_chain.m_lWaitingStage == kNoWaitingStage) {
    // The strip the finished stage gave last is still converted before the flush begins.
    stage.m_dwState = kStageFlushing;
  }
}

CChainPass::Step CChainPass::GatherInput(size_t i) {
  TransformChain& c = m_chain;
  const DWORD state = Stage(i).m_dwState;
  // A stage with queued output or in its flush runs without new input.
  if (state != kStageConfigured && state != kStageWantsInput) return Step::kContinue;
  if (i > 0) {
    const bool waits = c.m_lWaitingStage == static_cast<LONG>(i) && c.m_cbBufferA != 0;
    // Buffer A must already hold a strip for this stage, both for Start and for input. A stage
    // that finishes without having passed on any strip therefore makes the call fail at its
    // unstarted successor.
    return waits ? Step::kContinue : Step::kFatal;
  }
  if (!HaveCallerInput()) return Step::kContinue;  // the held bytes go as they are
  // Before Start the buffer was sized for the header: it is then the amount needed.
  const DWORD cbNeed = state == kStageConfigured ? static_cast<DWORD>(c.m_input.Size()) : Stage(0).m_cbInputStrip;
  // After a stage moved its input position the rest of the chunk no longer follows the held bytes: the caller
  // must read at the new position.
  if (c.m_dwInputPosition + c.m_cbInputHeld != m_dwChunkPosition + m_cbConsumed) {
    // Held bytes that still fill a strip are used; otherwise the call ends so that the caller can
    // read at the new position.
    return c.m_cbInputHeld < cbNeed ? Step::kLeave : Step::kContinue;
  }
  const DWORD cbCapacity = static_cast<DWORD>(c.m_input.Size());
  // Bytes are moved to the front only when a strip no longer fits behind the offset: with capacity
  // 100, offset 70 and need 40, the 30 left are too few.
  if (cbCapacity - c.m_dwInputOffset < cbNeed) {
    std::memmove(c.m_input.Data(), c.m_input.Data() + c.m_dwInputOffset, c.m_cbInputHeld);
    c.m_dwInputOffset = 0;
  }
  const DWORD cbRoom = cbCapacity - c.m_dwInputOffset - c.m_cbInputHeld;
  const DWORD cb = std::min(cbRoom, m_cbInput - m_cbConsumed);
  if (cb != 0) {
    std::memcpy(c.m_input.Data() + c.m_dwInputOffset + c.m_cbInputHeld, m_pbInput + m_cbConsumed, cb);
    c.m_cbInputHeld += cb;
    m_cbConsumed += cb;
  }
  // Too little for a strip ends the call; the bytes stay held and the next chunk is appended to
  // them.
  return c.m_cbInputHeld < cbNeed ? Step::kLeave : Step::kContinue;
}

CChainPass::Step CChainPass::CallStage(size_t i) {
  TransformChain& c = m_chain;
  CTransform& stage = Stage(i);
  const DWORD state = stage.m_dwState;
  const bool last = i == LastIndex();
  // The last stage is about to write m_output from its start, which would overwrite undelivered
  // bytes.
  if (last && state != kStageConfigured && c.m_cbOutputPending != 0) return Step::kFatal;

  const BYTE* pbIn = nullptr;
  DWORD cbIn = 0;
  if (i == 0) {
    pbIn = c.m_input.Data() + c.m_dwInputOffset;
    cbIn = c.m_cbInputHeld;
  } else if (c.m_lWaitingStage == static_cast<LONG>(i)) {
    pbIn = c.m_bufferA.Data();
    cbIn = c.m_cbBufferA;
  } else {
    pbIn = c.m_bufferA.Data();  // a stage giving queued output: no bytes for it
  }
  BYTE* pbOut = last ? c.m_output.Data() : c.m_bufferB.Data();
  const DWORD cbOutCapacity = static_cast<DWORD>(last ? c.m_output.Size() : c.m_bufferB.Size());

  DWORD cbConsumed = 0, dwNextInputPos = 0, cbProduced = 0, dwOutputPos = 0;
  const DWORD dwInputPosBefore = c.m_dwInputPosition;
  TransformStatus result;
  if (state == kStageConfigured) {
    result = stage.Start(cbIn, pbIn, &cbConsumed, &dwNextInputPos, &stage.m_inputInfo, &stage.m_outputInfo);
  } else if (state == kStageFlushing) {
    result = stage.ProcessStrip(0, nullptr, &cbConsumed, &dwNextInputPos, cbOutCapacity, pbOut, &cbProduced,
                                &dwOutputPos);
  } else {
    result = stage.ProcessStrip(cbIn, pbIn, &cbConsumed, &dwNextInputPos, cbOutCapacity, pbOut, &cbProduced,
                                &dwOutputPos);
  }
  if (result & kStatusFatal) return Step::kFatal;
  // Start has no output argument, so a count from it breaks the rules just as one beyond the
  // capacity does.
  if (cbProduced > cbOutCapacity || (state == kStageConfigured && cbProduced != 0)) return Step::kFatal;
  m_wStatus |= result & kStatusInputError;

  // This must come before PassProduced: it frees the waiting slot, without which a middle stage
  // that takes one strip and gives another would be refused. It also lets the input callback see
  // pbIn before the buffers are swapped.
  TakeConsumed(i, state, std::min(cbConsumed, cbIn), dwNextInputPos, pbIn);
  if (!PassProduced(i, cbProduced, dwOutputPos, pbOut)) return Step::kFatal;
  if (state == kStageConfigured) {
    if (!AfterStart(i, result)) return Step::kFatal;
  } else {
    AfterProcess(i, state, result);
  }

  // A stage that takes nothing, gives nothing and stays where it is would be called again for ever; a first stage
  // may still be waiting for more bytes than one strip, which the caller can send while the staging has room.
  const bool progress = cbConsumed != 0 || cbProduced != 0 || stage.m_dwState != state ||
                        c.m_dwInputPosition != dwInputPosBefore;
  // A changed state or a seek is progress too, as when Start succeeds without taking a byte.
  if (progress) return Step::kContinue;
  const bool roomForMore = i == 0 && state != kStageHasOutput && state != kStageFlushing && HaveCallerInput() &&
                           c.m_dwInputOffset + c.m_cbInputHeld < c.m_input.Size();
  return roomForMore ? Step::kLeave : Step::kFatal;
}

void CChainPass::TakeConsumed(size_t i, DWORD state, DWORD cbConsumed, DWORD dwNextInputPos, const BYTE* pbIn) {
  TransformChain& c = m_chain;
  CTransform& stage = Stage(i);
  if (cbConsumed != 0 && stage.m_pfnInputCallback != nullptr) {
    // Called before the position moves, so the callback gets the file position of the first
    // consumed byte.
    stage.m_pfnInputCallback(stage.m_inputInfo, cbConsumed, pbIn, c.m_dwInputPosition, stage.m_pvCallbackContext);
  }
  if (i > 0) {
    // Whatever count it reports, a later stage has used what waited for it.
    if (cbConsumed != 0 && c.m_lWaitingStage == static_cast<LONG>(i)) {
      c.m_cbBufferA = 0;
      c.m_lWaitingStage = kNoWaitingStage;
    }
    return;
  }
  // Queued output and flushing leave the held bytes and the file position alone.
  if (state != kStageConfigured && state != kStageWantsInput) return;
  // With nothing left to keep, the position the stage reports is taken as it stands, whether it
  // follows on or jumps.
  if (cbConsumed >= c.m_cbInputHeld) {
    c.m_dwInputOffset = 0;
    c.m_cbInputHeld = 0;
    c.m_dwInputPosition = dwNextInputPos;
    return;
  }
  // With position 1000, 200 bytes held and 50 consumed, a reported 1050 keeps the other 150; a
  // reported 3000 drops them and the caller is sent to 3000.
  c.m_dwInputOffset += cbConsumed;
  c.m_cbInputHeld -= cbConsumed;
  c.m_dwInputPosition += cbConsumed;
  if (c.m_dwInputPosition != dwNextInputPos) {  // the stage seeks within its file
    c.m_dwInputOffset = 0;
    c.m_cbInputHeld = 0;
    c.m_dwInputPosition = dwNextInputPos;
  }
}

bool CChainPass::PassProduced(size_t i, DWORD cbProduced, DWORD dwOutputPos, const BYTE* pbOut) {
  if (cbProduced == 0) return true;
  TransformChain& c = m_chain;
  CTransform& stage = Stage(i);
  if (stage.m_pfnOutputCallback != nullptr) {
    stage.m_pfnOutputCallback(stage.m_outputInfo, cbProduced, pbOut, dwOutputPos, stage.m_pvCallbackContext);
  }
  if (i == LastIndex()) {
    c.m_dwOutputOffset = 0;
    c.m_cbOutputPending = cbProduced;
    c.m_dwOutputPosition = dwOutputPos;
    return true;
  }
  // Buffer A still holds a strip nobody has taken, and the swap would lose it.
  if (c.m_lWaitingStage != kNoWaitingStage) return false;
  c.m_lWaitingStage = static_cast<LONG>(i + 1);
  // The strip just written becomes the next stage's input without a copy, and the old input buffer
  // takes the next output.
  std::swap(c.m_bufferA, c.m_bufferB);
  c.m_cbBufferA = cbProduced;
  return true;
}

bool CChainPass::AfterStart(size_t i, TransformStatus result) {
  TransformChain& c = m_chain;
  CTransform& stage = Stage(i);
  if (!(result & kStatusDone)) return true;  // still waiting for its header
  if (stage.GetBufferSizes(&stage.m_cbInputStrip, &stage.m_cbOutputStrip) & kStatusFatal) return false;
  const bool last = i == LastIndex();
  if (i == 0) {
    // Grow keeps bytes from the front of the buffer, so the held ones must be moved there first.
    std::memmove(c.m_input.Data(), c.m_input.Data() + c.m_dwInputOffset, c.m_cbInputHeld);
    c.m_dwInputOffset = 0;
    // Leaves the header size behind: from here the staging holds at least one input strip and
    // whatever is already held.
    const DWORD cb = std::max({stage.m_cbInputStrip, kMinStagingSize, c.m_cbInputHeld});
    if (!c.m_input.Grow(cb, c.m_cbInputHeld)) return false;
  }
  DWORD cbIntermediate = 0;
  if (i > 0) cbIntermediate = stage.m_cbInputStrip;
  // Buffer A needs room for this stage's input and, unless it is last, buffer B for its output;
  // strips of 300 in and 900 out ask for 900.
  if (!last) cbIntermediate = std::max(cbIntermediate, stage.m_cbOutputStrip);
  if (cbIntermediate > c.m_bufferA.Size()) {
    // Both grow to the same size because they trade places. Buffer A keeps its bytes, since the
    // strip this stage started on may still be waiting.
    if (!c.m_bufferA.Grow(cbIntermediate, c.m_cbBufferA) || !c.m_bufferB.Grow(cbIntermediate, 0)) return false;
  }
  if (last) {
    if (!c.m_output.Allocate(std::max(stage.m_cbOutputStrip, kMinStagingSize))) return false;
    c.m_dwOutputOffset = 0;
    c.m_cbOutputPending = 0;
    m_wStatus |= kStatusOutputFormatKnown;
  }
  stage.m_dwState = (result & kStatusWantsInput) ? kStageWantsInput : kStageHasOutput;
  return true;
}

void CChainPass::AfterProcess(size_t i, DWORD state, TransformStatus result) {
  TransformChain& c = m_chain;
  CTransform& stage = Stage(i);
  const bool last = i == LastIndex();
  if (i == 0) {
    // Consumed rows are counted at the first stage and produced rows at the last; what passes
    // between stages is not counted.
    if (result & kStatusRowConsumed) {
      ++c.m_dwRowsConsumed;
      m_wStatus |= kStatusRowConsumed;
    }
    if (result & kStatusImageEnded) {
      ++c.m_dwFirstImageEnds;
      m_wStatus |= kStatusFirstImageEnded;
    }
  }
  if (last) {
    if (result & kStatusRowProduced) {
      ++c.m_dwRowsProduced;
      m_wStatus |= kStatusRowProduced;
    }
    if (result & kStatusImageEnded) {
      ++c.m_dwLastImageEnds;
      m_wStatus |= kStatusImageEnded;
    }
    if ((result & kStatusLastImageEnded) && (c.m_wResultMask & kStatusLastImageEnded)) {
      // Held back as a flag until Run has delivered the output that came with it, so the bit does
      // not arrive ahead of its data.
      c.m_bReportLastImageEnded = true;
    }
  } else if (result & kStatusImageEnded) {
    Stage(i + 1).NotifyEndOfImage();
  }
  if (result & kStatusDone) {
    stage.m_dwState = kStageFinished;
  } else if (state != kStageFlushing) {
    stage.m_dwState = (result & kStatusWantsInput) ? kStageWantsInput : kStageHasOutput;
  }
}

void CChainPass::Finish() {
  m_wStatus |= kStatusDone;
  // The counted rows replace the heights the records held, which may have been unknown until now.
  Stage(LastIndex()).m_outputInfo.m_lHeight = static_cast<LONG>(m_chain.m_dwRowsProduced);
  Stage(0).m_inputInfo.m_lHeight = static_cast<LONG>(m_chain.m_dwRowsConsumed);
}

bool CChainPass::Run() {
  TransformChain& c = m_chain;
  for (;;) {
    // Delivery comes before the mask test, so a row that sets a masked bit goes out in the same
    // call as far as the area allows.
    if (!DeliverPending()) return true;
    if (c.m_bReportLastImageEnded) {
      m_wStatus |= kStatusLastImageEnded;
      c.m_bReportLastImageEnded = false;
    }
    if (m_wStatus & c.m_wResultMask) return true;
    size_t i = 0;
    if (!PickStage(&i)) {
      Finish();
      return true;
    }
    if (Stage(i).m_dwState == kStageUnconfigured && Configure(i) == Step::kFatal) return false;
    // Must precede GatherInput, which refuses a later stage that wants input while no strip waits
    // for it.
    MaybeBeginFlush(i);
    Step step = GatherInput(i);
    if (step == Step::kLeave) return true;
    if (step == Step::kFatal) return false;
    step = CallStage(i);
    if (step == Step::kLeave) return true;
    if (step == Step::kFatal) return false;
  }
}

}  // namespace

TransformStatus RunTransformChain(TransformChain* pChain, DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                  DWORD* pdwNextInputPos, WORD /*wFlags*/, BYTE* pbOutput, DWORD* pcbDelivered,
                                  DWORD* pdwOutputPos) {
  if (pChain == nullptr || pcbConsumed == nullptr || pdwNextInputPos == nullptr) return kStatusFatal;
  if (pbOutput != nullptr && (pcbDelivered == nullptr || pdwOutputPos == nullptr)) return kStatusFatal;
  *pcbConsumed = 0;
  if (pcbDelivered != nullptr) *pcbDelivered = 0;
  if (pChain->m_stages.empty()) return kStatusFatal;
  // A failure is final: later calls return it without touching the stages.
  if (pChain->m_wFailure != 0) return pChain->m_wFailure;

  CChainPass pass(*pChain, cbInput, pbInput, pbOutput);
  const bool ok = pass.Run();
  *pcbConsumed = pass.m_cbConsumed;
  if (pcbDelivered != nullptr) *pcbDelivered = pass.m_cbDelivered;
  if (pdwOutputPos != nullptr) *pdwOutputPos = pass.m_dwOutputPos;
  *pdwNextInputPos = pChain->m_dwInputPosition + pChain->m_cbInputHeld;
  // The counts and positions are already stored, so the caller gets them on failure too.
  if (!ok) {
    pChain->m_wFailure = kStatusFatal;
    return kStatusFatal;
  }
  TransformStatus status = pass.m_wStatus;
  // Set from the state as well, so the bit shows in later calls and not just in the one where the
  // last stage started.
  if (pChain->m_stages.back()->m_dwState >= kStageWantsInput) status |= kStatusOutputFormatKnown;
  // The caller sees only bits in its mask; the fatal returns above bypass it.
  status &= pChain->m_wResultMask;
  // Tested after masking, so an input error is kept for later calls only when the mask includes
  // it.
  if (status & kStatusInputError) pChain->m_wFailure = status & (kStatusInputError | kStatusFatal);
  return status;
}

}  // namespace ZuImagePipeline
