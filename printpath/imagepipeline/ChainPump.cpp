/*
 * Feeds an in-memory file to a chain and gathers the output until the chain is done or fails. Each
 * turn offers bytes from the position the chain last asked for and stores what it delivers at the
 * position it names.
 */
#include "printpath/imagepipeline/ChainPump.h"

#include <algorithm>
#include <cstring>

namespace ZuImagePipeline {

TransformStatus PumpChain(TransformChain& chain, const BYTE* pbInput, size_t cbInput, std::vector<BYTE>* pOutput,
                          DWORD cbChunk) {
  if (pOutput == nullptr || (pbInput == nullptr && cbInput != 0) || cbChunk == 0 || cbChunk > kChunkSize) {
    return kStatusFatal;
  }
  pOutput->clear();
  std::vector<BYTE> out(kChunkSize);
  DWORD dwPos = 0;
  // Every call takes input, gives output or moves on; calls that do none of these for long mean a stuck chain.
  int idle = 0;
  for (;;) {
    // At or past the end the chain gets a null pointer and no bytes.
    const size_t cbLeft = dwPos < cbInput ? cbInput - dwPos : 0;
    const DWORD cbRead = static_cast<DWORD>(std::min<size_t>(cbLeft, cbChunk));
    DWORD cbConsumed = 0, dwNext = 0, cbDelivered = 0, dwOutPos = 0;
    const TransformStatus status =
        RunTransformChain(&chain, cbRead, cbRead != 0 ? pbInput + dwPos : nullptr, &cbConsumed, &dwNext, 0,
                          out.data(), &cbDelivered, &dwOutPos);
    if (status & (kStatusInputError | kStatusFatal)) return status;
    if (cbDelivered != 0) {
      const size_t end = static_cast<size_t>(dwOutPos) + cbDelivered;
      if (end > kMaxPumpOutput) return kStatusFatal;
      // The output only grows, so a later delivery at offset 0 overwrites the start and keeps the
      // rest.
      if (pOutput->size() < end) pOutput->resize(end);
      std::memcpy(pOutput->data() + dwOutPos, out.data(), cbDelivered);
    }
    if (status & kStatusDone) return kStatusDone;
    const bool progress = cbConsumed != 0 || cbDelivered != 0 || dwNext != dwPos;
    idle = progress ? 0 : idle + 1;
    // The 65th idle call in a row gives up.
    if (idle > 64) return kStatusFatal;
    dwPos = dwNext;
  }
}

}  // namespace ZuImagePipeline
