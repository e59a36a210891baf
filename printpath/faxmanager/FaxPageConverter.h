#pragma once
// The page conversion: turns every page of a job's page store into the file the device receives, in three
// stages, each leaving a file next to the page's bitmap:
//   1. rotation of landscape pages, the stage-1 width, and the resize passes to the device's page size;
//   2. a transform chain to an intermediate file (PCX, 8-bit gray BMP or JPEG);
//   3. a chain that adds the fax header line (not on the laser pipe types) and codes the page; on the SOAP laser
//      line the monochrome and gray pages are then coded as T.6.
// Intermediate files are deleted once the next stage has succeeded, unless the queue keeps job files. Each
// record always names the newest file of its page, so a conversion that stops leaves each page where it got to.
// One thread, no locks.
#include <functional>
#include <memory>
#include <string>

#include "printpath/faxmanager/CorvoAiOIPOutput.h"
#include "printpath/faxmanager/PageConversion.h"
#include "printpath/faxmanager/PageFileSteps.h"
#include "printpath/faxmanager/PageImage.h"
#include "printpath/imagepipeline/HeaderTransform.h"
#include "printpath/imagepipeline/TransformChain.h"

namespace ZuFax {

class CCorvoAiOPageInfo;

// The queue's job-wide settings of a conversion.
struct ConversionSettings {
  bool bKeepJobFiles = false;
  bool bSoapLaserLine = false;
};

class CFaxPageConverter : public IPageConversion {
 public:
  // Null steps: the image-file helpers and the page bitmap adjustment.
  explicit CFaxPageConverter(std::unique_ptr<IPageFileSteps> pSteps = nullptr);
  ~CFaxPageConverter() override;

  HRESULT ConvertSourceFaxPages(CFaxImagePipe& store, const std::u16string& wsPrinterName,
                                const std::u16string& wsHeaderName, const std::u16string& wsFaxNumber) override;
  void Cleanup() override;

  // Keeps every stage file whatever the queue says (for tools that show the stages).
  void KeepStageFiles(bool bKeep) { m_bKeepStageFiles = bKeep; }
  // The pages of the last ConvertSourceFaxPages that went through every stage: the first ones of the store's
  // list, since the conversion stops at the first page that fails.
  DWORD PagesConverted() const { return m_nPagesConverted; }

  // Builds the chain of the pipe type and stage (2 or 3) for the page; ZU_E_FAX_FAILURE for another stage or an
  // unknown page.
  HRESULT LoadDefaultTransforms(const CFaxImagePipe& store, const std::u16string& wsPipeType, DWORD nStage,
                                DWORD nPageID, const std::u16string& wsHeaderName, const std::u16string& wsFaxNumber);
  // Takes the output description; ZU_E_FAX_MEMORY when its buffer cannot be had (the previous one stays).
  HRESULT Configure(CCorvoAiOIPOutput output);
  // Pumps the page's file through the current chain into the output description's file. On failure the output
  // file is removed, so no partial stage file is left.
  HRESULT Convert(const CFaxImagePipe& store, DWORD nPageID);

  // The job-wide settings of the queue, read between the device manager's start and stop; without the device
  // manager job files are not kept and the pages take the other devices' sizes.
  static ConversionSettings ReadQueueSettings(const std::u16string& wsPrinterName);
  // "DeviceType" is "Tonerra" and the product's device group is not "Beamstead".
  static bool IsSoapLaserLine(const std::u16string& wsPrinterName);

  const ZuImagePipeline::TransformChain* Chain() const { return m_pTransformChain.get(); }
  const ZuImagePipeline::HeaderInfo& HeaderInfo() const { return m_headerInfo; }
  const BYTE* ToneTable() const { return m_abToneMap; }

 private:
  // One page through every stage; hrStage3 receives its stage-3 result.
  HRESULT ConvertPage(CFaxImagePipe& store, DWORD nPageID, const ConversionSettings& settings,
                      const std::u16string& wsPrinterName, const std::u16string& wsHeaderName,
                      const std::u16string& wsFaxNumber, HRESULT& hrStage3);
  // Rotation, width adjustment and the resize passes; the record then names the newest stage-1 file.
  HRESULT StageOne(CCorvoAiOPageInfo& page, const ConversionSettings& settings);
  // Runs one chain stage from the record's file into wsOutput; the file that went in is deleted on success.
  // pCoded, when given, receives the width and height of the image the stage coded.
  HRESULT RunStage(CFaxImagePipe& store, DWORD nPageID, DWORD nStage, const std::u16string& wsOutput,
                   const ConversionSettings& settings, const std::u16string& wsHeaderName,
                   const std::u16string& wsFaxNumber, CCorvoAiOPageInfo* pCoded = nullptr);
  void DitherGrayPage(const std::u16string& wsStageTwo, const ConversionSettings& settings);
  HRESULT T6Stage(CCorvoAiOPageInfo& page, const ConversionSettings& settings);
  enum ReadResult { kReadOk, kSeekFailed, kReadFailed };
  // Up to cb bytes of the input from a position: read into pb, or pointed at where they already are (*ppb).
  using InputReader =
      std::function<ReadResult(DWORD dwPosition, BYTE* pb, DWORD cb, const BYTE** ppb, DWORD* pcbRead)>;
  HRESULT Pump(ULONGLONG cbInput, const InputReader& read, HANDLE hOutput);
  // One resize pass of the page in memory, its file written when kept; false leaves image and name as they were.
  bool ResizePass(CPageImage& image, const std::u16string& wsCurrent, const std::u16string& wsPass, DWORD nWidth,
                  DWORD nHeight, const ConversionSettings& settings);
  // The page in memory after stage 1, named wsCurrent, stands for its source until stage 2 is done.
  void SetStageOnePage(CCorvoAiOPageInfo& page, CPageImage image, const std::u16string& wsSource,
                       const std::u16string& wsCurrent, DWORD nWidth, DWORD nHeight,
                       const ConversionSettings& settings);
  // The file that went into a stage is done with: the page in memory is dropped (with a source it stood for).
  void DropInput(const std::u16string& wsInput, const ConversionSettings& settings);
  // A page still in memory when the conversion stops is written to the file its record names.
  void SpillImage();
  void DeleteUnlessKept(const std::u16string& wsPath, const ConversionSettings& settings);
  bool AppendChain(const CCorvoAiOPageInfo& page, DWORD nStage);
  void DestroyChain();

  std::unique_ptr<IPageFileSteps> m_pSteps;
  BYTE m_abToneMap[256] = {};
  ZuImagePipeline::HeaderInfo m_headerInfo;
  std::unique_ptr<ZuImagePipeline::TransformChain> m_pTransformChain;
  CCorvoAiOIPOutput m_output;
  std::unique_ptr<BYTE[]> m_pOutputBuffer;
  // The newest stage-1 file of the page being converted, in memory; on disk as well when job files are kept.
  CPageImage m_image;
  std::u16string m_wsImageName;
  bool m_bImageOnDisk = false;
  std::u16string m_wsPendingSource;  // the page's source, deleted once the page in memory is done with
  bool m_bKeepStageFiles = false;
  DWORD m_nPagesConverted = 0;
};

}  // namespace ZuFax
