#pragma once
// Runs a chain over an image held in memory as the page conversion pumps a file through it: chunks read at the
// position the driver asks for, output placed at the positions it gives.
#include <vector>

#include "printpath/imagepipeline/TransformChain.h"

namespace ZuImagePipeline {

constexpr size_t kMaxPumpOutput = size_t{1} << 30;

// The final status: kStatusDone on success, else the failing status (kStatusInputError or kStatusFatal bits).
// pOutput receives the output file; cbChunk (1 to kChunkSize) is the read size.
TransformStatus PumpChain(TransformChain& chain, const BYTE* pbInput, size_t cbInput, std::vector<BYTE>* pOutput,
                          DWORD cbChunk = kChunkSize);

}  // namespace ZuImagePipeline
