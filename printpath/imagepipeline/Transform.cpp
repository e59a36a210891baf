/*
 * Gives the default answers of a stage that needs no parameters, file header or end-of-image step,
 * and holds the checked arithmetic for row and buffer sizes.
 */
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

CTransform::~CTransform() = default;

TransformStatus CTransform::SetParameters(const ULONGLONG* /*paqwParameters*/) { return kStatusDone; }

TransformStatus CTransform::GetHeaderSize(DWORD* pcbHeader) {
  if (pcbHeader == nullptr) return kStatusFatal;
  *pcbHeader = 0;
  return kStatusDone;
}

TransformStatus CTransform::NotifyEndOfImage() { return kStatusDone; }

TransformStatus CTransform::Reserved() { return kStatusFatal; }

bool RowBytes(LONG lWidth, LONG lBitsPerPixel, DWORD* pcbRow) {
  if (lWidth < 1 || lBitsPerPixel < 1) return false;
  // Widened before multiplying, so two positive LONGs cannot overflow; 10 pixels of 1 bit then
  // give (10 + 7) / 8 = 2 bytes.
  const ULONGLONG bits = static_cast<ULONGLONG>(lWidth) * static_cast<ULONGLONG>(lBitsPerPixel);
  const ULONGLONG bytes = (bits + 7) / 8;
  if (bytes > kMaxRowBytes) return false;
  *pcbRow = static_cast<DWORD>(bytes);
  return true;
}

bool MultiplyFits(DWORD a, DWORD b, DWORD* pResult) {
  const ULONGLONG product = static_cast<ULONGLONG>(a) * b;
  if (product > 0xFFFFFFFFu) return false;
  *pResult = static_cast<DWORD>(product);
  return true;
}

}  // namespace ZuImagePipeline
