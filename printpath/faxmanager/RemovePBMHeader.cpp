// The raw rows of a PBM page for the T.6 coder: whatever precedes the last (width × height) / 8 bytes is header.
#include <new>
#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/file/FileSystem.h"
#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/FileHandle.h"
#include "printpath/faxmanager/ImageFileHelpers.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

namespace {

// Puts the mark before the extension, so "page.pbm" becomes "page_Modified.pbm"; without a dot it
// goes at the end.
std::u16string ModifiedName(const std::u16string& wsSource) {
  const size_t dot = wsSource.rfind(u'.');
  if (dot == std::u16string::npos) return wsSource + u"_Modified";
  return wsSource.substr(0, dot) + u"_Modified" + wsSource.substr(dot);
}

}  // namespace

// On success wsTarget names the file to read next, which may be the source itself; on failure it
// is left as it was. The source file is only read.
HRESULT RemovePBMHeader(std::u16string wsSource, std::u16string& wsTarget, DWORD dwHeight, DWORD dwWidth) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::RemovePBMHeader", u"source = %s", wsSource.c_str());
  CFileHandle source;
  if (!source.OpenForReading(wsSource)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::RemovePBMHeader - Unable to open the source file.");
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  ULONGLONG fileSize = 0;
  if (!source.Size(&fileSize)) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  // One bit per pixel, widened before multiplying so the product cannot wrap in 32 bits: 1728 x
  // 2200 gives 475200 bytes. A file of 475215 bytes therefore has a 15-byte header.
  const ULONGLONG rawSize = static_cast<ULONGLONG>(dwWidth) * dwHeight / 8;
  // No surplus bytes means no header, so the source serves as it is and no second file is made.
  if (fileSize == rawSize) {
    wsTarget = wsSource;
    return S_OK;
  }
  if (fileSize < rawSize) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::RemovePBMHeader - The source data size is too small.");
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  const std::u16string wsModified = ModifiedName(wsSource);
  CFileHandle target;
  if (!target.Create(wsModified)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::RemovePBMHeader - Unable to create the Target file.");
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  // The target file exists from here on, so failures are collected in hr and reach the common
  // cleanup instead of returning directly.
  HRESULT hr = S_OK;
  std::vector<BYTE> raw;
  try {
    raw.resize(static_cast<size_t>(rawSize));
  } catch (const std::bad_alloc&) {
    hr = ZU_E_FAX_MEMORY;
  }
  // A page is far below 4 GB; the PBM writer's pages are a few megabytes.
  if (SUCCEEDED(hr) && rawSize > 0xFFFFFFFFull) hr = ZU_E_FAX_MEMORY;
  // The size checks above leave fileSize larger than rawSize, so the offset cannot underflow.
  if (SUCCEEDED(hr) && !source.Seek(fileSize - rawSize)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::RemovePBMHeader - Error performing seek on the input file.");
    hr = ZU_E_FAX_INPUT;
  }
  if (SUCCEEDED(hr) && !source.ReadExactly(raw.data(), static_cast<DWORD>(rawSize))) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::RemovePBMHeader - Error reading input file.");
    hr = ZU_E_FAX_INPUT;
  }
  // Closing is part of the test: a target that fails to close counts as an output error, just like
  // a short write.
  if (SUCCEEDED(hr) && (!target.WriteExactly(raw.data(), static_cast<DWORD>(rawSize)) || !target.Close())) {
    ZU_LOG(ZuLogging::kLogError, u"Error writing to output file.");
    hr = ZU_E_FAX_OUTPUT;
  }
  // The handle may still be open after a failed allocation, seek or read, so it is closed before
  // the partial file is deleted.
  if (FAILED(hr)) {
    target.Close();
    DeleteFileW(wsModified.c_str());
    return zuLog.SetResult(hr);
  }
  wsTarget = wsModified;
  return S_OK;
}

}  // namespace ZuFax
