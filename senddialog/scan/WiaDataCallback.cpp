/*
 * Sorts the messages of a banded transfer into page files. The data header fixes the format and
 * opens the first stream, each data band is written at its own offset, and a page end corrects the
 * headers, releases the stream and, on a new page, asks the caller for the next one. The format
 * and header room carry over from page to page, while the row count and header size start afresh.
 * S_FALSE from the caller passes through every step as a cancel and isn't logged as an error.
 */
#include "senddialog/scan/WiaDataCallback.h"

#include <cstring>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace CorvoXS {
namespace {

constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kMaxColours = 256;
constexpr LONGLONG kMax32 = 0x7FFFFFFF;

LONGLONG RowBytes(const BITMAPINFOHEADER& bi) {
  // Rows are padded to 4 bytes: 2550 pixels of 24 bits are 61200 bits, which gives 1913 units of
  // 32 bits, or 7652 bytes. The 64-bit product can't overflow, and a zero width gives 0, which
  // callers refuse.
  return ((static_cast<LONGLONG>(bi.biBitCount) * bi.biWidth + 31) / 32) * 4;
}

}  // namespace

CWiaDataCallback::CWiaDataCallback(IScanDevControlCallback* caller, bool doingPreview)
    : ComObject(0), m_bDoingPreview(doingPreview), m_pCaller(caller) {}

CWiaDataCallback::~CWiaDataCallback() { ReleaseStream(); }

void CWiaDataCallback::ReleaseStream() {
  if (m_pStream) m_pStream->Release();
  m_pStream = nullptr;
}

HRESULT CWiaDataCallback::BandedDataCallback(LONG lMessage, LONG, LONG lPercentComplete, LONG lOffset, LONG lLength,
                                             LONG, LONG, BYTE* pbBuffer) {
  HRESULT hr = S_OK;
  switch (lMessage) {
    case IT_MSG_DATA_HEADER:
      hr = OnDataHeader(pbBuffer);
      break;
    case IT_MSG_DATA:
      hr = OnData(lPercentComplete, lOffset, lLength, pbBuffer);
      break;
    case IT_MSG_STATUS:
      hr = Progress(lPercentComplete);
      break;
    case IT_MSG_TERMINATION:
    case IT_MSG_NEW_PAGE:
      hr = OnPageEnd(lMessage);
      break;
    default:
      break;
  }
  if (hr != S_OK && hr != S_FALSE)
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CWiaDataCallback::BandedDataCallback message %d at %u%% hr=0x%x",
                  lMessage, m_nPercent, hr);
  return hr;
}

HRESULT CWiaDataCallback::Progress(LONG percent) {
  m_nPercent = static_cast<DWORD>(percent < 0 ? 0 : percent);
  HRESULT hr = m_pCaller ? m_pCaller->OnProgress(m_nPercent) : S_OK;
  // Once the stream is gone, OnData refuses further bands and OnPageEnd writes no headers for the
  // cancelled page.
  if (hr == S_FALSE) ReleaseStream();
  return hr;
}

HRESULT CWiaDataCallback::OnDataHeader(const BYTE* buffer) {
  if (!buffer) return E_INVALIDARG;
  WIA_DATA_CALLBACK_HEADER header;
  std::memcpy(&header, buffer, sizeof header);
  if (header.lBufferSize < 0) return E_INVALIDARG;
  // A memory bitmap starts at its BITMAPINFOHEADER, so 14 bytes are kept free in front for the
  // file header. Other formats are written from byte 0.
  if (header.guidFormatID == WiaImgFmt_MEMORYBMP) {
    m_bMemoryBitmap = true;
    m_nHeaderRoom = kFileHeaderSize;
  }
  ReleaseStream();
  HRESULT hr = m_pCaller ? m_pCaller->GetNextPageStream(&m_pStream) : E_INVALIDARG;
  if (FAILED(hr) || hr == S_FALSE) {
    ReleaseStream();
    return hr;
  }
  if (!m_pStream) return E_INVALIDARG;
  // A size of 0 leaves the stream unsized, and OnData grows it band by band.
  if (header.lBufferSize != 0) {
    ULONGLONG size = static_cast<ULONGLONG>(m_nHeaderRoom) + static_cast<ULONGLONG>(header.lBufferSize);
    if (size > static_cast<ULONGLONG>(kMax32)) return E_OUTOFMEMORY;
    ULARGE_INTEGER ul;
    ul.QuadPart = size;
    hr = m_pStream->SetSize(ul);
    if (FAILED(hr)) return hr;
    m_nStreamSize = static_cast<DWORD>(size);
  }
  return Progress(0);
}

HRESULT CWiaDataCallback::OnData(LONG percent, LONG offset, LONG length, const BYTE* buffer) {
  if (!m_pStream) return E_INVALIDARG;
  m_bDataReceived = true;
  if (length < 0 || offset < 0 || percent < 0 || !buffer) return E_INVALIDARG;
  if (length == 0) return S_OK;
  LONGLONG end = static_cast<LONGLONG>(m_nHeaderRoom) + offset + length;
  if (end > kMax32) return E_OUTOFMEMORY;
  HRESULT hr;
  if (end > m_nStreamSize) {
    ULARGE_INTEGER ul;
    ul.QuadPart = static_cast<ULONGLONG>(end);
    hr = m_pStream->SetSize(ul);
    if (FAILED(hr)) return hr;
    m_nStreamSize = static_cast<DWORD>(end);
  }
  if (m_bMemoryBitmap) {
    // The band at offset 0 has to carry the whole info header, as the row size it yields is the
    // divisor below.
    if (offset == 0) {
      hr = SaveBitmapInfo(buffer, length);
      if (hr != S_OK) return hr;
    }
    // m_nHeaderSize is 0x7FFFFFFF until that header is read, so an earlier band can't get here and
    // divide by zero.
    if (static_cast<LONGLONG>(offset) + length > m_nHeaderSize) {
      // The count comes from the band's end, not from a running sum. With a 40-byte header and
      // 7652-byte rows, a band of 65536 bytes at offset 65536 gives 131032 / 7652, or 17 whole
      // rows.
      m_nLinesReceived = static_cast<DWORD>((static_cast<LONGLONG>(offset) - m_nHeaderSize + length) / m_nBytesPerLine);
      if (m_bDoingPreview) {
        hr = UpdateHeaders(m_nLinesReceived);
        if (hr == S_OK) hr = WriteAt(0, &m_FileHeader, kFileHeaderSize);
        if (hr == S_OK) hr = WriteAt(kFileHeaderSize, &m_InfoHeader, sizeof m_InfoHeader);
        if (hr != S_OK) return hr;
      }
    }
  }
  hr = WriteAt(static_cast<ULONGLONG>(m_nHeaderRoom) + static_cast<ULONGLONG>(offset), buffer,
               static_cast<ULONG>(length));
  if (hr != S_OK) return hr;
  return Progress(percent);
}

HRESULT CWiaDataCallback::OnPageEnd(LONG message) {
  if (m_pStream) {
    HRESULT hr = S_OK;
    // The driver's height may differ from the rows that came, so the headers are written again
    // from the count. A preview has done this during its bands.
    if (m_bMemoryBitmap && !m_bDoingPreview) {
      hr = UpdateHeaders(m_nLinesReceived);
      if (hr == S_OK) hr = WriteAt(0, &m_FileHeader, kFileHeaderSize);
      if (hr == S_OK) hr = WriteAt(kFileHeaderSize, &m_InfoHeader, sizeof m_InfoHeader);
    }
    // The page stays unfinished (and unreported) when its headers couldn't be written.
    if (hr != S_OK) return hr;
    // Commit and release come before OnPageDone, so the caller is told of a page only after this
    // reference to its stream is gone.
    m_pStream->Commit(STGC_ONLYIFCURRENT);
    ReleaseStream();
    if (message == IT_MSG_TERMINATION && m_nPercent < 1) return S_OK;
    if (!m_bDataReceived) return S_OK;
    hr = m_pCaller ? m_pCaller->OnPageDone() : S_OK;
    if (message == IT_MSG_TERMINATION || hr != S_OK) return hr;
  } else if (message == IT_MSG_TERMINATION) {
    return S_OK;
  }
  ReleaseStream();
  m_bDataReceived = false;
  m_nLinesReceived = 0;
  m_nHeaderSize = 0x7FFFFFFF;
  // The next stream is opened before it is known whether another page follows.
  HRESULT hr = m_pCaller ? m_pCaller->GetNextPageStream(&m_pStream) : E_INVALIDARG;
  if (FAILED(hr) || hr == S_FALSE) {
    ReleaseStream();
    return hr;
  }
  return m_pStream ? hr : E_INVALIDARG;
}

HRESULT CWiaDataCallback::SaveBitmapInfo(const BYTE* buffer, LONG length) {
  if (!buffer || length < static_cast<LONG>(sizeof(BITMAPINFOHEADER))) return E_FAIL;
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, buffer, sizeof bi);
  // Larger header versions are refused, because the palette is taken to start right after these 40
  // bytes.
  if (bi.biSize != sizeof(BITMAPINFOHEADER)) return E_FAIL;
  LONGLONG row = RowBytes(bi);
  if (row <= 0) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"%s m_nBytesPerLine is less than zero", u"CWiaDataCallback::SaveBitmapInfo");
    return E_INVALIDARG;
  }
  // Sizes the driver's header implies must fit the 32-bit fields they end up in.
  LONGLONG height = bi.biHeight < 0 ? -static_cast<LONGLONG>(bi.biHeight) : bi.biHeight;
  // A biHeight of -2147483648 becomes 2147483648 in 64 bits and is refused here. The members
  // change only after every check has passed.
  if (bi.biClrUsed > kMaxColours || row > kMax32 || height > kMax32 || row * height > kMax32) return E_INVALIDARG;
  m_InfoHeader = bi;
  m_nBytesPerLine = static_cast<LONG>(row);
  m_nHeaderSize = static_cast<LONG>(4 * bi.biClrUsed + sizeof(BITMAPINFOHEADER));
  m_bTopDown = bi.biHeight < 0;
  m_nHeight = static_cast<LONG>(height);
  return S_OK;
}

HRESULT CWiaDataCallback::UpdateHeaders(DWORD lines) {
  LONGLONG row = RowBytes(m_InfoHeader);
  // For 3300 rows of 7652 bytes the image is 25251600 bytes; without a palette the pixels start at
  // 54 and bfSize is 25251654. The sign of biHeight is kept, since a negative height marks rows
  // stored top down.
  LONGLONG image = row * lines;
  LONGLONG offBits = 4LL * m_InfoHeader.biClrUsed + kFileHeaderSize + sizeof(BITMAPINFOHEADER);
  if (row <= 0 || lines > kMax32 || image > kMax32 || offBits + image > kMax32) return E_INVALIDARG;
  m_InfoHeader.biHeight = m_bTopDown ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
  m_InfoHeader.biSizeImage = static_cast<DWORD>(image);
  m_FileHeader.bfType = 0x4D42;
  m_FileHeader.bfOffBits = static_cast<DWORD>(offBits);
  m_FileHeader.bfSize = static_cast<DWORD>(offBits + image);
  return S_OK;
}

HRESULT CWiaDataCallback::WriteAt(ULONGLONG offset, const void* data, ULONG size) {
  LARGE_INTEGER pos;
  pos.QuadPart = static_cast<LONGLONG>(offset);
  HRESULT hr = m_pStream->Seek(pos, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = m_pStream->Write(data, size, &written);
  if (FAILED(hr)) return hr;
  // A short write counts as a failure even if the stream reported success, so a truncated page
  // isn't taken for a whole one.
  return written == size ? S_OK : STG_E_MEDIUMFULL;
}

}  // namespace CorvoXS
