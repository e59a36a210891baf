#pragma once
// What the page conversion derives from a page record: the page size after stage 1, the default input record of a
// chain's first transform, and the names of the stage files next to the page's file.
#include <string>

#include "platform/base/WinTypes.h"
#include "printpath/imagepipeline/Transform.h"

namespace ZuFax {

// Pipe types, as the job controller writes them into the page records.
constexpr const WCHAR* kPipeQdBW = u".QdBWFax";
constexpr const WCHAR* kPipeQdGray = u".QdGrayFax";
constexpr const WCHAR* kPipeQdColor = u".QdColorFax";
constexpr const WCHAR* kPipeLaserBW = u".LaserBWFax";
constexpr const WCHAR* kPipeLaserGray = u".LaserGrayFax";

bool IsLaserPipe(const std::u16string& wsPipeType);
bool IsGrayPipe(const std::u16string& wsPipeType);

// Media sizes and resolution values of the page record.
constexpr DWORD kMediaLetter = 2;
constexpr DWORD kMediaLegal = 3;
constexpr DWORD kMediaA4 = 4;

// The SOAP laser line's page width; its height before a resize pass succeeds is kLaserPageHeight.
constexpr DWORD kLaserPageWidth = 2528;
constexpr DWORD kLaserPageHeight = 3300;

struct PageSize {
  DWORD nWidth;
  DWORD nHeight;
};

// The page's size in pixels after stage 1.
PageSize TargetPageSize(DWORD nResolution, DWORD nMediaSize, bool bSoapLaserLine);

// The first transform's input record until it reads its file's header; the resolutions are also the chain's
// resolution for its last stage.
ZuImagePipeline::ImageInfo DefaultInputInfo(const std::u16string& wsPipeType, DWORD nResolution, DWORD nPageNumber);

// Stage names are built in the file-name part of a path only, so that a "." or "_" in a folder never counts.
// The source name up to its last ".", then "_stage1.bmp".
std::u16string StageOneName(const std::u16string& wsSource);
// The current name up to its last "_", then the suffix ("_stage1ReducedX.bmp", "_stage2.pcx" ...).
std::u16string StageName(const std::u16string& wsCurrent, const std::u16string& wsSuffix);
// The stage-3 name up to its last ".", then ".g4f".
std::u16string T6Name(const std::u16string& wsStageThree);

}  // namespace ZuFax
