/*
 * Works out the geometry, resolution and file names the page conversion uses, purely from the
 * arguments and without touching files or shared state. Pipe type and resolution value select the
 * sizes and the first input record. The stage names form a chain: each is cut from the one before,
 * so the helpers that split a path decide what a later stage keeps.
 */
#include "printpath/faxmanager/PageStages.h"

namespace ZuFax {
namespace {

// The file-name part starts after the last backslash (or slash).
size_t NameStart(const std::u16string& wsPath) {
  const size_t nSeparator = wsPath.find_last_of(u"\\/");
  return nSeparator == std::u16string::npos ? 0 : nSeparator + 1;
}

// The path up to (not including) the last c of its file-name part; the whole path without one.
std::u16string UpToLast(const std::u16string& wsPath, char16_t c) {
  const size_t nFound = wsPath.rfind(c);
  // A match before the name part lies in a folder and is ignored: for "C:\a.b\page" the last "."
  // is at 4 but the name starts at 7, so the path comes back whole.
  if (nFound == std::u16string::npos || nFound < NameStart(wsPath)) return wsPath;
  return wsPath.substr(0, nFound);
}

bool IsHighResolution(DWORD nResolution) { return nResolution == 3 || nResolution == 4; }

}  // namespace

bool IsLaserPipe(const std::u16string& wsPipeType) {
  return wsPipeType == kPipeLaserBW || wsPipeType == kPipeLaserGray;
}

bool IsGrayPipe(const std::u16string& wsPipeType) {
  return wsPipeType == kPipeQdGray || wsPipeType == kPipeLaserGray;
}

PageSize TargetPageSize(DWORD nResolution, DWORD nMediaSize, bool bSoapLaserLine) {
  if (bSoapLaserLine) {
    // On this line only high-resolution legal gets the longer page; A4 shares the height of every
    // other size.
    const bool bLegal = IsHighResolution(nResolution) && nMediaSize == kMediaLegal;
    return {kLaserPageWidth, bLegal ? 4200u : kLaserPageHeight};
  }
  if (IsHighResolution(nResolution)) {
    switch (nMediaSize) {
      case kMediaA4: return {2592, 3507};
      case kMediaLegal: return {2592, 4200};
      default: return {2592, 3300};
    }
  }
  switch (nMediaSize) {
    case kMediaA4: return {1728, 2339};
    case kMediaLegal: return {1728, 2800};
    default: return {1728, 2200};
  }
}

ZuImagePipeline::ImageInfo DefaultInputInfo(const std::u16string& wsPipeType, DWORD nResolution, DWORD nPageNumber) {
  using ZuImagePipeline::kOneDpi;
  ZuImagePipeline::ImageInfo info;
  const bool bLaser = IsLaserPipe(wsPipeType);
  const bool bColourInput = wsPipeType == kPipeQdColor || wsPipeType == kPipeQdGray;
  info.m_lWidth = bLaser ? static_cast<LONG>(kLaserPageWidth) : IsHighResolution(nResolution) ? 2592 : 1728;
  info.m_lBitsPerPixel = bColourInput ? 24 : 1;
  info.m_lComponents = bColourInput ? 3 : 1;
  LONG lX = 200, lY = 100;
  // Values other than 2, 3 and 4 keep 200 x 100 unless the pipe is a laser one, which is 300 x 300
  // whatever the value.
  if (bLaser || IsHighResolution(nResolution)) lX = lY = 300;
  else if (nResolution == 2) lY = 200;
  info.m_lXResolution = lX * kOneDpi;
  info.m_lYResolution = lY * kOneDpi;
  info.m_lHeight = ZuImagePipeline::kUnknownHeight;
  info.m_lPassThrough1 = 1;
  info.m_lPassThrough2 = static_cast<LONG>(nPageNumber);
  info.m_lDNL = 0;
  return info;
}

std::u16string StageOneName(const std::u16string& wsSource) { return UpToLast(wsSource, u'.') + u"_stage1.bmp"; }

std::u16string StageName(const std::u16string& wsCurrent, const std::u16string& wsSuffix) {
  // Cutting at the last "_" replaces the previous suffix: "my_page_stage1.bmp" with "_stage2.pcx"
  // gives "my_page_stage2.pcx". A suffix with a second "_" would leave part of itself behind at
  // the next stage.
  return UpToLast(wsCurrent, u'_') + wsSuffix;
}

std::u16string T6Name(const std::u16string& wsStageThree) { return UpToLast(wsStageThree, u'.') + u".g4f"; }

}  // namespace ZuFax
