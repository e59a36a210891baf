/*
 * Binds the IPageFileSteps interface to the image code by forwarding each step to a free function
 * in ZuFax. Arguments and results pass through unchanged, so failure codes and out values are
 * those of the functions called. The conversion gets the object from MakePageFileSteps and sees
 * only the interface.
 */
#include "printpath/faxmanager/PageFileSteps.h"

#include "foundation/logging/Logging.h"
#include "printpath/faxmanager/ImageFileHelpers.h"
#include "printpath/faxmanager/PageBitmap.h"
#include "printpath/faxmanager/StageOnePage.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

class CPageFileSteps : public IPageFileSteps {
 public:
  HRESULT PerformRotation(DWORD nPageKind, const std::u16string& wsPath) override {
    // The ZuFax:: qualifier is required: the bare name would find this member and call itself
    // without end.
    return ZuFax::PerformRotation(nPageKind, wsPath);
  }
  HRESULT AdjustTheBmpRasterPage(DWORD nPageKind, const std::u16string& wsSource, CPageImage& target,
                                 DWORD& nHeight, DWORD& nWidth) override {
    return ZuFax::AdjustTheBmpRasterPage(nPageKind, wsSource, target, nHeight, nWidth);
  }
  // The one step whose free function has a different name.
  bool ResizeImageToBmp(CPageImage& source, CPageImage& destination, DWORD nWidth, DWORD nHeight) override {
    return ZuFax::ResizePageImage(source, destination, nWidth, nHeight);
  }
  // Replaces the interface's default, which declines by returning false.
  bool OpenStageOnePage(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight, CPageImage& target) override {
    return ZuFax::OpenStageOnePage(wsSource, nWidth, nHeight, target);
  }
  HRESULT DitherToBilevelBmp(const std::u16string& wsInput, std::u16string& wsOutput) override {
    return ZuFax::DitherToBilevelBmp(wsInput, wsOutput);
  }
  HRESULT RemovePBMHeader(const std::u16string& wsSource, std::u16string& wsTarget, DWORD nHeight,
                          DWORD nWidth) override {
    return ZuFax::RemovePBMHeader(wsSource, wsTarget, nHeight, nWidth);
  }
  bool EncodeRawFileToT6(const std::u16string& wsInput, const std::u16string& wsOutput, DWORD nWidth,
                         DWORD nHeight) override {
    return ZuFax::EncodeRawFileToT6(wsInput, wsOutput, nWidth, nHeight);
  }
};

}  // namespace

// The object holds no data, so separate instances are interchangeable.
std::unique_ptr<IPageFileSteps> MakePageFileSteps() { return std::make_unique<CPageFileSteps>(); }

}  // namespace ZuFax
