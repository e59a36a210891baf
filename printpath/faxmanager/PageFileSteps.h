#pragma once
// The whole-file steps that the page conversion runs between its transform chains: stage 1 (rotation, width
// adjustment, the two resize passes), the dither of the gray pipe types and the T.6 stage of the SOAP laser line.
// An interface, so that the conversion's order of steps and its handling of their failures can be driven apart
// from the image code. Stage 1 works on the page in memory; the conversion writes its files where they are kept.
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"
#include "printpath/faxmanager/PageImage.h"

namespace ZuFax {

class IPageFileSteps {
 public:
  virtual ~IPageFileSteps() = default;

  virtual HRESULT PerformRotation(DWORD nPageKind, const std::u16string& wsPath) = 0;
  // target receives the bytes of the stage-1 file.
  virtual HRESULT AdjustTheBmpRasterPage(DWORD nPageKind, const std::u16string& wsSource, CPageImage& target,
                                         DWORD& nHeight, DWORD& nWidth) = 0;
  // 0xFFFFFFFF in one of the sizes keeps the image's own. On success destination holds the resized file's bytes
  // (the source's may have been taken); on failure the source stays.
  virtual bool ResizeImageToBmp(CPageImage& source, CPageImage& destination, DWORD nWidth, DWORD nHeight) = 0;
  // Stage 1 when its files are not kept: the page that AdjustTheBmpRasterPage and the two resize passes (to
  // nWidth, then to nHeight) give, made as it is read (a streamed image). False (target unchanged) where there is
  // no such form or the page does not take it: the conversion then runs the steps one by one.
  virtual bool OpenStageOnePage(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight, CPageImage& target) {
    (void)wsSource, (void)nWidth, (void)nHeight, (void)target;
    return false;
  }
  // wsOutput: in the stage-2 name, out the written name.
  virtual HRESULT DitherToBilevelBmp(const std::u16string& wsInput, std::u16string& wsOutput) = 0;
  virtual HRESULT RemovePBMHeader(const std::u16string& wsSource, std::u16string& wsTarget, DWORD nHeight,
                                  DWORD nWidth) = 0;
  virtual bool EncodeRawFileToT6(const std::u16string& wsInput, const std::u16string& wsOutput, DWORD nWidth,
                                 DWORD nHeight) = 0;
};

// The steps of the image-file helpers and the page bitmap adjustment.
std::unique_ptr<IPageFileSteps> MakePageFileSteps();

}  // namespace ZuFax
