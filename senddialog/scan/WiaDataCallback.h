#pragma once
// The data callback of a banded transfer: writes each page's bands into the stream the caller gives and turns a
// memory bitmap into a whole BMP file (a file header in front, the headers corrected for the rows received).

#include "platform/com/ComObject.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/wia/Wia.h"
#include "senddialog/scan/ScanDevControlCallback.h"

namespace CorvoXS {

class CWiaDataCallback final : public zu::com::ComObject<zu::com::Answer<IWiaDataCallback, IID_IWiaDataCallback>> {
 public:
  // Starts with no reference: the creator adds the first.
  CWiaDataCallback(IScanDevControlCallback* caller, bool doingPreview);

  HRESULT STDMETHODCALLTYPE BandedDataCallback(LONG lMessage, LONG lStatus, LONG lPercentComplete, LONG lOffset,
                                               LONG lLength, LONG lReserved, LONG lResLength,
                                               BYTE* pbBuffer) override;

 private:
  ~CWiaDataCallback() override;
  HRESULT OnDataHeader(const BYTE* buffer);
  HRESULT OnData(LONG percent, LONG offset, LONG length, const BYTE* buffer);
  HRESULT OnPageEnd(LONG message);
  HRESULT Progress(LONG percent);
  HRESULT SaveBitmapInfo(const BYTE* buffer, LONG length);
  HRESULT UpdateHeaders(DWORD lines);
  HRESULT WriteAt(ULONGLONG offset, const void* data, ULONG size);
  void ReleaseStream();

  bool m_bMemoryBitmap = false;
  DWORD m_nHeaderRoom = 0;
  DWORD m_nStreamSize = 0;
  bool m_bDataReceived = false;
  BITMAPFILEHEADER m_FileHeader{};
  BITMAPINFOHEADER m_InfoHeader{};
  LONG m_nHeaderSize = 0x7FFFFFFF;
  LONG m_nBytesPerLine = 0;
  LONG m_nHeight = 0;
  DWORD m_nLinesReceived = 0;
  bool m_bTopDown = false;
  DWORD m_nPercent = 0;
  bool m_bDoingPreview = false;
  IStream* m_pStream = nullptr;
  IScanDevControlCallback* m_pCaller = nullptr;
};

}  // namespace CorvoXS
